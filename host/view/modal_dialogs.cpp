/*
 * Shows a plug-in's modal dialogs as Qt dialogs. While a RealDialogs lives, DialogShow::drive is
 * the dialog driver, and the destructor puts back the driver and context that were there before.
 * drive reads the dialog's layout as JSON from the module's resources, sizes the window and places
 * pictures, buttons and text labels, scaling coordinates when the layout's units are "dialog".
 * Buttons and the dialog's rejected signal send WM_COMMAND to the plug-in's dialog procedure, and
 * OK and Cancel also end the Qt dialog's event loop.
 */
#include "host/view/modal_dialogs.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win/testhooks.h"
#include "platform/win/winapi.h"

namespace zolview {

namespace {

// Dialog units of the plug-ins' dialogs in pixels (the system font's
// average character is 6 by 13 pixels: a unit is a quarter of its width
// and an eighth of its height).
constexpr double kUnitX = 1.5, kUnitY = 1.625;

// Reads a resource in two calls: the first, with no buffer, gives the size, and the second fills a
// buffer of that size. A zero size or a short second read gives an empty string, which callers
// treat as missing.
std::string resource(const std::string& module, DWORD type, DWORD id) {
    DWORD size = ReadFileResource(module.c_str(), type, id, nullptr, 0);
    if (size == 0) return {};
    std::string bytes(size, '\0');
    if (ReadFileResource(module.c_str(), type, id, bytes.data(), size) != size) return {};
    return bytes;
}

// A missing or non-numeric key gives 0; otherwise the value is multiplied by the unit and rounded
// to nearest. For example, a width of 100 dialog units at kUnitX 1.5 gives 150 pixels.
int px(const nlohmann::json& j, const char* key, double unit) {
    return j.contains(key) && j[key].is_number() ? static_cast<int>(std::lround(j[key].get<double>() * unit)) : 0;
}

}  // namespace

struct DialogShow {
    static void drive(HWND dialog, int id, DLGPROC proc, void* context) {
        auto* self = static_cast<RealDialogs*>(context);
        // Parsing with exceptions off turns bad or empty input into a discarded value instead of a
        // throw, so the object check below catches it.
        nlohmann::json layout = nlohmann::json::parse(resource(self->modulePath_, RT_ZOL_DIALOG, static_cast<DWORD>(id)),
                                                      nullptr, false);
        if (!layout.is_object()) return;  // unreadable: the dialog ends as cancelled
        QDialog box(self->parent_);
        box.setObjectName(QStringLiteral("dialog:%1").arg(id));
        box.setWindowTitle(QString::fromStdString(layout.value("caption", std::string())));
        const bool dialogUnits = layout.value("units", std::string()) == "dialog";
        const double ux = dialogUnits ? kUnitX : 1.0, uy = dialogUnits ? kUnitY : 1.0;
        box.setFixedSize(px(layout, "width", ux), px(layout, "height", uy));
        // WM_COMMAND carries the control id in the low 16 bits of WPARAM. OK and Cancel also close
        // the box with that id as its result, which the rejected handler reads.
        auto send = [&](int control) {
            proc(dialog, WM_COMMAND, static_cast<WPARAM>(control & 0xFFFF), 0);
            if (control == IDOK || control == IDCANCEL) box.done(control);
        };
        // A layout without "controls" gives an empty dialog of the given size.
        for (const nlohmann::json& c : layout.value("controls", nlohmann::json::array())) {
            const std::string kind = c.value("kind", std::string());
            const QRect where(px(c, "x", ux), px(c, "y", uy), px(c, "width", ux), px(c, "height", uy));
            if (kind == "picture") {
                QPixmap picture;
                const std::string bytes =
                    resource(self->modulePath_, RT_ZOL_BITMAP, static_cast<DWORD>(c.value("bitmap", 0)));
                // If the bitmap resource is missing, loading fails and the label shows a null
                // pixmap.
                picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
                auto* label = new QLabel(&box);
                label->setPixmap(picture.scaled(where.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                label->setGeometry(where);
            } else if (kind == "button") {
                const int control = c.value("id", 0);
                auto* button = new QPushButton(QString::fromStdString(c.value("text", std::string())), &box);
                button->setObjectName(QStringLiteral("control:%1").arg(control));
                button->setGeometry(where);
                button->setDefault(c.value("default", false));
                // send is captured by reference; it lives on drive's stack until exec returns, so
                // it outlasts every click.
                QObject::connect(button, &QPushButton::clicked, &box, [&send, control] { send(control); });
            } else {
                auto* label = new QLabel(QString::fromStdString(c.value("text", std::string())), &box);
                label->setGeometry(where);
            }
        }
        // Escape and the window's close box are the dialog's Cancel.
        QObject::connect(&box, &QDialog::rejected, &box, [&] {
            // A result of IDOK or IDCANCEL means a button has already told the procedure. Escape
            // and the close box leave another result, so only they send Cancel here.
            if (box.result() != IDCANCEL && box.result() != IDOK) proc(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // Blocks in a nested event loop until the dialog ends; the box and its child widgets are
        // destroyed when drive returns.
        box.exec();
    }
};

RealDialogs::RealDialogs(QWidget* parent, std::string modulePath) : parent_(parent), modulePath_(std::move(modulePath)) {
    // Keeps the driver in place before this one, with its context, so the destructor can restore
    // exactly that pair.
    previous_ = ZolGetDialogDriver(&previousContext_);
    ZolSetDialogDriver(&DialogShow::drive, this);
}

RealDialogs::~RealDialogs() {
    ZolSetDialogDriver(previous_, previousContext_);
}

}  // namespace zolview
