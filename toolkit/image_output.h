// A picture written as PNG through an output file: into the temporary file
// beside the output, then put in place.
#pragma once

#include <string>

#include <wx/image.h>

#include "toolkit/output_file.h"

// False, with the line saying why in *error and the temporary file
// removed, when the picture cannot be written.
bool WritePngOutput(const wxImage& image, OutputFile& out, std::string* error);
