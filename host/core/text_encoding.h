// Texts between the user's files and the effects' records. The effects keep
// rich text as the rich-text control reads it: single bytes in the code page
// of each character's font. A user's plain-text file is most likely UTF-8
// (or UTF-16 with a byte-order mark), so it is turned into rich text whose
// characters are the ones the user wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolhost {

// The text a record should hold for a file's bytes:
// - RTF ("{\rtf" first) as it is;
// - plain ASCII as it is (the control reads it as plain text);
// - UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order
//   mark: rich text whose characters go in the Windows code page that has
//   them (1252, then 1250, 1251, 1253, 1254, 1257, 1255, 1256, 874, 1258),
//   through a font of that character set, or as \uN escapes when none has;
// - anything else, which is not valid UTF-8, is read as Windows-1252.
std::string richTextFromFile(const std::string& bytes);

// Decodes UTF-8 strictly into code points; false for malformed input
// (overlong forms, surrogates, beyond U+10FFFF, cut sequences).
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& out);

// The characters of a stored text (rich or plain) as UTF-8, paragraphs
// separated by line feeds, as the rich-text control reads them.
std::string plainTextOf(const std::string& stored);

}  // namespace zolhost
