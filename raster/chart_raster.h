// The chart's raster: the file, the line index, one line reader, the
// decoded-line cache and the count of lines that could not be read. Lines
// come out as palette indices, one byte a pixel.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "raster/line_cache.h"
#include "raster/line_index.h"
#include "raster/line_reader.h"
#include "raster/raster_file.h"
#include "raster/row_buffer.h"

class ChartRaster {
public:
    // Opens the chart file for its lines (nothing is read yet).
    void OpenFile(const wxString& path);
    // Null until OpenFile.
    RasterFile* File() { return m_file.get(); }
    const RasterFile* File() const { return m_file.get(); }

    // The raster's size and colour depth, from the header.
    void SetLayout(int width, int height, int depth);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Depth() const { return m_depth; }

    // The reader's buffer for lines of the raster's width; false without
    // memory for it.
    bool PrepareReader() { return m_reader.Prepare(m_width); }
    const LineReader& Reader() const { return m_reader; }

    void SetIndex(LineIndex index) { m_index = std::move(index); }
    const LineIndex& Index() const { return m_index; }

    // A table for every line, within budget bytes of decoded lines; false
    // without memory for it.
    bool MakeLineCache(size_t budget) { return m_line_cache.Reset(m_height, m_width, budget); }
    LineCache& Cache() { return m_line_cache; }
    const LineCache& Cache() const { return m_line_cache; }
    // Without the cache every line is decoded afresh into a scratch row.
    void SetLineCacheEnabled(bool enabled) { m_use_line_cache = enabled; }

    // The palette indices of line y, from the line cache or decoded into
    // temporary (sized to a row when smaller); null when the line cannot be
    // read, which counts as a decode failure. The pointer stays valid until
    // the current call (LineCacheCall) returns, or, outside any call, until
    // the next line is decoded.
    const unsigned char* DecodeLineIndices(int y, RowBuffer& temporary);
    // Decodes into the line cache, on the decoding threads, the lines of
    // `lines` (in the order the call will ask for them, rising) that it does not
    // keep yet, as many as fit without releasing a kept line. What the call
    // then sees is what it would have seen decoding them one by one: a line
    // that cannot be read is left for the call to read and count, together
    // with every line after it. Small requests, a chart without its cache
    // or a process without decoding threads decode nothing here.
    void DecodeLinesAhead(const std::vector<int>& lines);
    // Whether every line of `lines` is kept, so that the call's requests
    // for them would all be served by the cache.
    bool KeepsAll(const std::vector<int>& lines) const;
    // What DecodeLineIndices gives for each kept line of `lines`, marked
    // used in that order as those calls would mark them, by line number
    // (null for the lines not asked for); empty without memory for it.
    std::vector<const unsigned char*> UseKeptLines(const std::vector<int>& lines);
    // Lines decoded so far by DecodeLinesAhead, so that one can tell it ran.
    unsigned LinesDecodedAhead() const { return m_lines_decoded_ahead; }
    // A row of the raster's width for lines decoded outside the cache.
    RowBuffer& ScratchLine() { return m_scratch_line; }
    // Lines that could not be read, so that a drawing can tell.
    unsigned DecodeFailures() const { return m_decode_failures; }

private:
    const unsigned char* ReadLineIndices(int y, RowBuffer& temporary);

    std::unique_ptr<RasterFile> m_file;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    LineIndex m_index;
    LineReader m_reader;
    // One reader a decoding thread other than the caller (which uses
    // m_reader).
    std::vector<LineReader> m_worker_readers;
    LineCache m_line_cache;
    bool m_use_line_cache = true;
    RowBuffer m_scratch_line;
    unsigned m_decode_failures = 0;
    unsigned m_lines_decoded_ahead = 0;
};
