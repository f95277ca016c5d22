// The chart writer's streamed bytes into the commands' output file
// (toolkit/output_file.h): a temporary file beside the output, put in place
// only when the chart is complete and proved.
#pragma once

#include <string>

#include "toolkit/output_file.h"
#include "writer/chart_stream.h"

namespace orvik_make {

class OutputSink : public orvik::writer::ByteSink {
public:
    explicit OutputSink(OutputFile& file) : m_file(file) {}
    bool Write(const uint8_t* data, size_t size) override { return m_file.Write(data, size, &m_error); }
    const std::string& error() const { return m_error; }

private:
    OutputFile& m_file;
    std::string m_error;
};

}  // namespace orvik_make
