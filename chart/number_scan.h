// Reading numbers out of header text with "." as the decimal point, whatever
// the process locale (a wxLocale changes LC_NUMERIC, which sscanf and strtod
// follow). Numbers are decimal: "nan", "inf", "infinity" and hexadecimal
// numbers (a hexadecimal digit after "0x") read as no number, and so does a floating-point number beyond its
// type's range, so that every number read is finite.
#pragma once

// Like sscanf with a format of comma-separated %d and %f conversions:
// pattern holds one letter per field ('d' integer, 'f' single precision).
// Blanks before a number are skipped; the comma must follow the number
// directly. Integers go to ints[0], ints[1], … and floats to floats[0], …
// in field order. Returns the number of fields converted; the outputs of
// the fields not converted are left as they were. *stop (if given) is set to
// where the scan stopped: after the last field converted.
int ScanPositional(const char* text, const char* pattern, int* ints, float* floats, const char** stop = nullptr);

// Leading decimal integer, as atoi reads it (blanks and a sign allowed,
// stops at the first non-digit, 0 when there are no digits or a
// hexadecimal number); values beyond the int range saturate.
int LeadingInt(const char* text);

// One single-precision number at text (blanks skipped). False when there is
// none; *end (if given) is set past the number.
bool ScanFloat(const char* text, float* out, const char** end);

// The first count comma-separated fields of text, each read as a decimal
// number at its start in double precision (blanks and tabs before it and a
// "+" allowed, no exponent, whatever follows it in the field ignored), as a
// report of the header reads them. Returns how many fields from the first
// were finite numbers.
int LeadingDoubleFields(const char* text, double* out, int count);

// The whole text is one valid number (blanks before it allowed, nothing
// after it).
bool ParseWholeDouble(const char* text, double* out);
bool ParseWholeInt(const char* text, long* out);
