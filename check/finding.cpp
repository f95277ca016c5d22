/*
 * Turns a severity into its fixed English word, falling back to "note".
 */
#include "check/finding.h"

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::kError: return "error";
        case Severity::kWarning: return "warning";
        case Severity::kNote: return "note";
    }
    return "note";
}
