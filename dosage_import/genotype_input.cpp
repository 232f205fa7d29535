// Input files through htslib: recognising VCF, BCF and tables from the content, reading lines,
// and stopping on truncated or damaged compressed files instead of reading them as shorter ones.
#include "genotype_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/kseq.h>

#include "stop.h"

namespace {

// A decompression failure leaves an error code on the stream; htslib may report it as the end.
bool damaged(const text_input& in) {
    if (in.file->is_bgzf) return in.file->fp.bgzf->errcode != 0;
    return herrno(in.file->fp.hfile) != 0;
}

[[noreturn]] void stop_damaged(const text_input& in) {
    stop_import(in.name + ": the file is truncated or damaged (reading failed after " + input_place(in, in.line_number) +
                ")");
}

}  // namespace

std::string input_place(const text_input& in, long number) {
    return (in.kind == input_kind::bcf ? "record " : "line ") + std::to_string(number);
}

void stop_import(const std::string& message) { stop_with_message("dosage_import: " + message); }

text_input open_text_input(const std::string& path, const std::string& what) {
    hts_set_log_level(HTS_LOG_OFF);
    text_input in;
    in.name = path == "-" ? "standard input" : path;
    if (path != "-") {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) stop_import(what + " " + path + " does not exist");
        if (S_ISDIR(info.st_mode)) stop_import(what + " " + path + " is a folder, not a file");
    }
    in.file = hts_open(path.c_str(), "r");
    if (in.file == nullptr)
        stop_import(in.name + " is not a VCF, BCF or comma- or tab-separated table (nor a compressed one)");
    const htsFormat* format = hts_get_format(in.file);
    if (format->format == empty_format) stop_import(in.name + " is empty");
    if (format->format == vcf) in.kind = input_kind::vcf_text;
    else if (format->format == bcf) in.kind = input_kind::bcf;
    else if (format->format == text_format || format->format == sam || format->format == bed ||
             format->format == fasta_format || format->format == fastq_format)
        in.kind = input_kind::table;
    else
        stop_import(in.name + " is not a VCF, BCF or comma- or tab-separated table (it is " +
                    std::string(hts_format_description(format)) + ")");
    if (in.kind == input_kind::table && format->compression != no_compression && format->compression != gzip &&
        format->compression != bgzf)
        stop_import(in.name + " is compressed in a way that cannot be read; use gzip or bgzip");
    // a BGZF file ends with an empty block; without it the file was cut short
    if (format->compression == bgzf && bgzf_check_EOF(in.file->fp.bgzf) == 0)
        stop_import(in.name + ": the compressed file is truncated (its end-of-file block is missing)");
    return in;
}

bool read_input_line(text_input& in, std::string& line) {
    const int got = hts_getline(in.file, KS_SEP_LINE, &in.buffer);
    // a line cut short by the damage comes back before the end; it is never taken as a line
    if (got < -1 || damaged(in)) stop_damaged(in);
    if (got < 0) return false;
    ++in.line_number;
    std::size_t length = in.buffer.l;
    if (length > 0 && in.buffer.s[length - 1] == '\r') --length;
    line.assign(in.buffer.s, length);
    return true;
}

void check_input_end(const text_input& in) {
    if (damaged(in)) stop_damaged(in);
}

void close_text_input(text_input& in) {
    if (in.file != nullptr) hts_close(in.file);
    in.file = nullptr;
    std::free(in.buffer.s);
    in.buffer = kstring_t{0, 0, nullptr};
}
