// zolhost's commands for the effects' own controls and their files:
//
//   zolhost strip PROJECT -o FILE.png [--param NAME]
//   zolhost click PROJECT --param NAME --x X
//   zolhost preset save PROJECT FILE
//   zolhost preset load PROJECT FILE
//   zolhost install-desktop
#pragma once

#include <string>

#include <CLI/CLI.hpp>

struct StripCommands {
    CLI::App* strip = nullptr;
    std::string stripProject, stripOutput, stripParam = "Information";

    CLI::App* click = nullptr;
    std::string clickProject, clickParam;
    int clickX = 0;

    CLI::App* preset = nullptr;
    CLI::App* presetSave = nullptr;
    CLI::App* presetLoad = nullptr;
    std::string presetProject, presetFile;

    CLI::App* installDesktop = nullptr;
};

void addStripCommands(CLI::App& app, StripCommands& c);
// Runs whichever of these commands was given; false when none was.
bool runStripCommands(StripCommands& c);
