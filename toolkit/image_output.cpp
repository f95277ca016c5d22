#include "toolkit/image_output.h"

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

bool WritePngOutput(const wxImage& image, OutputFile& out, std::string* error) {
    if (!image.IsOk() || !image.SaveFile(PathFromBytes(out.path()), wxBITMAP_TYPE_PNG)) {
        out.Discard();
        *error = UiUtf8("cannot write") + " " + PrintableName(out.target());
        return false;
    }
    return out.Commit(error);
}
