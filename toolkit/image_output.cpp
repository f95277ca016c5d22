#include "toolkit/image_output.h"

#include <wx/mstream.h>

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

bool WritePngOutput(const wxImage& image, OutputFile& out, std::string* error) {
    // Encoded in memory and written by the output file: the toolkit's own
    // file stream does not report a write that fails (a full disk would
    // give a cut-off picture that looks written).
    wxMemoryOutputStream png;
    if (!image.IsOk() || !image.SaveFile(png, wxBITMAP_TYPE_PNG)) {
        out.Discard();
        *error = UiUtf8("cannot write") + " " + out.target() + ": " + UiUtf8("the picture could not be encoded");
        return false;
    }
    const wxStreamBuffer* bytes = png.GetOutputStreamBuffer();
    if (!out.WriteAll(bytes->GetBufferStart(), bytes->GetIntPosition(), error)) {
        out.Discard();
        return false;
    }
    return out.Commit(error);
}
