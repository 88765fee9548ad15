// File names: temporary file names and the layer names of old-format layer
// files. Texts are UTF-8. Any thread may call these; MakeTempFileName and
// MakeTempFileNameIn look at (and create in) the file system.
#pragma once

#include <string>
#include <string_view>

// A name for a new temporary file: Prefix, a decimal number and Ext. A Prefix
// without a folder part goes into the person's own temporary folder
// (platform::TempFolder; EInOutError when there is none).
// The number keeps the name part within 8 characters; the candidates are
// tried each at most once, and when every one is taken (always so for a name
// part of 8 characters or more once its single name exists) EInOutError is
// raised. The file is not created.
std::string MakeTempFileName(std::string_view Prefix, std::string_view Ext);

// The same name rule, and the file created empty at once, exclusively and
// readable and writable by its owner only (0600, no link followed): a name
// taken by any file meanwhile (another exchange, another program of the
// same user) is drawn again. False, with Name empty, when no candidate was
// free or the file could not be made (the platform's last error tells why).
bool CreateTempFile(std::string_view Prefix, std::string_view Ext, std::string& Name);

// Creates a new empty file (0600) with a unique name beginning with Prefix
// in the person's own temporary folder and returns its name; "" when there
// is no such folder or the file could not be made (the platform's last
// error tells why).
std::string MakeTempFileNameIn(std::string_view Prefix);

// Turns the file name of an old-format layer file into its layer name in
// place: the first '.' goes, then the last character together with every '-'
// standing right before it, then the letters a to z become upper case (other
// letters stay). "DROGI---.X" -> "DROGI".
void StripOldLayerFileName(std::string& S);
std::string OldLayerFileToName(std::string_view S);
