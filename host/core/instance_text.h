// Putting a text into an instance from the host's side, until the effects'
// own editors run here: the saved record's bytes are rewritten and the
// instance is reset up on them, as if the project had been saved that way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolhost {

// The typing record with `text` in place of its text: the length set, the
// document cache (width, wrap, document) cleared, the reserved words kept.
// Throws Error for a record too short to be one.
std::vector<uint8_t> withTypingText(const std::vector<uint8_t>& record, const std::string& text);
// The morphing record with either text replaced; a text not given is kept.
std::vector<uint8_t> withMorphTexts(const std::vector<uint8_t>& record, const std::optional<std::string>& first,
                                    const std::optional<std::string>& second);

// The texts a record keeps, as stored (cut where the record ends): one for
// the typing effect, two for the morphing effect, none otherwise.
std::vector<std::string> recordTexts(const std::string& effect, const std::vector<uint8_t>& record);

// Throws Error "the project is damaged: ..." when a record of one of our
// effects cannot be what its plug-in wrote: lengths or counts that reach
// past its end, a header cut short. Records of other plug-ins pass.
void checkRecord(const std::string& effect, const std::vector<uint8_t>& record);

// The record with the texts of the files in place (RTF, or plain text in
// UTF-8, UTF-16 with a byte-order mark or Windows-1252), as `zolhost text`
// puts them. Throws Error for an effect that keeps no text, a second text
// for the typing effect, or a file that cannot be read.
std::vector<uint8_t> recordWithTextFiles(const std::string& effect, const std::vector<uint8_t>& record,
                                         const std::string& file, const std::optional<std::string>& secondFile);

// Reads the files, rewrites the project's record and saves the project.
// `secondFile` only for the morphing effect. Throws Error.
void setProjectText(const std::string& project, const std::string& file,
                    const std::optional<std::string>& secondFile);

}  // namespace zolhost
