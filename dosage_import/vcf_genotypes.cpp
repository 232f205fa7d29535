// Dosages of a VCF or BCF file through htslib: the ALT copies in each tetraploid GT (or a
// numeric dosage field), the depth filter, and the checks that keep a diploid or malformed
// file from turning silently into missing data.
#include "vcf_genotypes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <htslib/vcf.h>

namespace {

// Reads the header lines of a VCF text up to #CHROM and parses them, keeping line numbers exact.
bcf_hdr_t* read_vcf_header(text_input& in) {
    // A BCF header is read by htslib straight from the file. Text VCF is gathered line by line so
    // that read_input_line keeps in.line_number in step for the records that follow.
    if (in.kind == input_kind::bcf) {
        bcf_hdr_t* hdr = bcf_hdr_read(in.file);
        if (hdr == nullptr) stop_import(in.name + ": the BCF header cannot be read");
        return hdr;
    }
    std::string header, line;
    bool complete = false;
    while (read_input_line(in, line)) {
        if (line.empty()) continue;
        // Any line not starting with # before #CHROM stops the run, because the header would
        // otherwise be incomplete.
        if (line[0] != '#') stop_import(in.name + " line " + std::to_string(in.line_number) +
                                        ": a record before the #CHROM header line");
        header += line;
        header += '\n';
        // rfind with position 0 is a prefix test. The header ends at the #CHROM line, the one that
        // names the samples.
        if (line.rfind("#CHROM", 0) == 0) {
            complete = true;
            break;
        }
    }
    if (!complete) stop_import(in.name + ": the VCF header has no #CHROM line");
    bcf_hdr_t* hdr = bcf_hdr_init("r");
    // bcf_hdr_parse receives the newline-joined header text gathered above, and a negative result
    // means it could not be parsed.
    if (hdr == nullptr || bcf_hdr_parse(hdr, header.data()) < 0)
        stop_import(in.name + ": the VCF header (lines 1 to " + std::to_string(in.line_number) + ") cannot be read");
    return hdr;
}

// The problems htslib marks on a record that still make it unreadable: an undefined contig or
// tag is only a warning (htslib adds it to the header), the rest leave the record unreliable.
std::string record_problem(int errcode) {
    // The first matching flag wins, in this order. Errors carrying only the undefined-contig or
    // undefined-tag flags give an empty suffix.
    if (errcode & BCF_ERR_NCOLS) return " (too few columns)";
    if (errcode & BCF_ERR_CHAR) return " (a character that is not allowed)";
    if (errcode & BCF_ERR_LIMITS) return " (a value beyond the format's limits)";
    if (errcode & BCF_ERR_CTG_INVALID) return " (an invalid contig name)";
    if (errcode & BCF_ERR_TAG_INVALID) return " (an invalid INFO or FORMAT field)";
    return {};
}

// This masks out the two undefined flags. BCF_ERR_CTG_UNDEF alone gives false, while the same flag
// together with BCF_ERR_CHAR gives true.
bool unreadable(int errcode) { return (errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) != 0; }

// The next record: false at the end. A line htslib cannot parse stops the run.
bool read_vcf_record(text_input& in, bcf_hdr_t* hdr, bcf1_t* rec) {
    if (in.kind == input_kind::bcf) {
        // bcf_read returns 0 for a record, -1 at the end of input and less than -1 on an error.
        const int got = bcf_read(in.file, hdr, rec);
        if (got == -1) {
            check_input_end(in);
            return false;
        }
        // A BCF file has no text lines, so in.line_number counts records here, and error places
        // then name a record number.
        ++in.line_number;
        if (got < -1 || unreadable(rec->errcode))
            stop_import(in.name + " record " + std::to_string(in.line_number) + " cannot be read" +
                        record_problem(rec->errcode));
        return true;
    }
    std::string line;
    do {
        // Empty lines are skipped, and the end of input ends the records.
        if (!read_input_line(in, line)) return false;
    } while (line.empty());
    // The kstring_t points into line's own buffer (length l, capacity m including the terminator),
    // and line outlives vcf_parse's use of it.
    kstring_t text{line.size(), line.size() + 1, line.data()};
    if (vcf_parse(&text, hdr, rec) < 0 || unreadable(rec->errcode))
        stop_import(in.name + " line " + std::to_string(in.line_number) + " is not a VCF record that can be read" +
                    record_problem(rec->errcode));
    return true;
}

int sample_index(bcf_hdr_t* hdr, const std::string& name) {
    for (int i = 0; i < bcf_hdr_nsamples(hdr); ++i)
        if (name == hdr->samples[i]) return i;
    // Returns -1 when the name is not a sample, which read_vcf_genotypes turns into a stop for a
    // parent.
    return -1;
}

bool format_field_defined(bcf_hdr_t* hdr, const char* field) {
    const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, field);
    // The name must have an ID and be declared on a FORMAT line, so an ID that is known only from
    // INFO does not count.
    return id >= 0 && bcf_hdr_idinfo_exists(hdr, BCF_HL_FMT, id);
}

// The GT of one sample as written: alleles joined by / (| when phased), . for missing.
std::string genotype_text(const int32_t* gt, int per_sample) {
    std::string s;
    // Stops at the vector-end padding, so a diploid call in a padded tetraploid block prints two
    // alleles, for example "0/1".
    for (int k = 0; k < per_sample && gt[k] != bcf_int32_vector_end; ++k) {
        if (k > 0) s += bcf_gt_is_phased(gt[k]) ? '|' : '/';
        s += bcf_gt_is_missing(gt[k]) ? std::string(".") : std::to_string(bcf_gt_allele(gt[k]));
    }
    return s;
}

// Bundles the input, header and settings with htslib's output buffers. htslib grows each buffer
// through its pointer and size pair, so the buffers persist across records and are freed once at
// the end.
struct vcf_context {
    text_input* in;
    bcf_hdr_t* hdr;
    const import_settings* settings;
    int field_type = 0;                  // BCF_HT_INT or BCF_HT_REAL for a dosage field
    // htslib's buffers, reused from record to record
    int32_t* gt = nullptr;
    int gt_size = 0;
    float* real_values = nullptr;
    int real_size = 0;
    int32_t* int_values = nullptr;
    int int_size = 0;
    int32_t* depth = nullptr;
    int depth_size = 0;
};

std::string place(const vcf_context& c, const std::string& marker) {
    return c.in->name + " " + input_place(*c.in, c.in->line_number) + " (marker " + marker + ")";
}

// ALT copies in each sample's GT: calls[sample].
void dosages_from_genotypes(vcf_context& c, bcf1_t* rec, const std::string& marker, std::vector<int>& calls) {
    const int samples = bcf_hdr_nsamples(c.hdr);
    // n is the total count of GT values for all samples, padded to the largest ploidy, so n /
    // samples is the block length of each sample.
    const int n = bcf_get_genotypes(c.hdr, rec, &c.gt, &c.gt_size);
    if (n <= 0) return;  // no GT on this line: every call stays missing
    const int per_sample = n / samples;
    for (int i = 0; i < samples; ++i) {
        const int32_t* g = c.gt + static_cast<std::size_t>(i) * per_sample;
        int alleles = 0, alt = 0, highest = 0;
        bool missing = false;
        // A call that is partly or wholly missing, such as 0/./1/1, is left missing.
        for (int k = 0; k < per_sample && g[k] != bcf_int32_vector_end; ++k) {
            ++alleles;
            if (bcf_gt_is_missing(g[k])) {
                missing = true;
            } else {
                const int allele = bcf_gt_allele(g[k]);
                // Counts the non-REF alleles: 0/1/1/1 gives 3.
                alt += allele > 0;
                if (allele > highest) highest = allele;
            }
        }
        // Missing calls are skipped before the ploidy check, so a missing diploid call such as ./.
        // does not stop the run.
        if (missing) continue;
        if (alleles != 4)
            stop_import(place(c, marker) + ": sample " + c.hdr->samples[i] + " has " + std::to_string(alleles) +
                        (alleles == 1 ? " allele (" : " alleles (") + genotype_text(g, per_sample) +
                        "); this importer needs tetraploid calls");
        // The caller lets through only records with one ALT, so an allele index of 2 or more
        // refers to an allele the record does not have.
        if (highest > 1)
            stop_import(place(c, marker) + ": sample " + c.hdr->samples[i] + " has allele " + std::to_string(highest) +
                        " (" + genotype_text(g, per_sample) + ") but the site has one ALT allele");
        // calls is indexed by header sample position, so it holds the parents as well as the
        // offspring.
        calls[static_cast<std::size_t>(i)] = alt;
    }
}

// Dosages from the numeric field named by --dosage-field: calls[sample].
void dosages_from_field(vcf_context& c, bcf1_t* rec, const std::string& marker, std::vector<int>& calls,
                        import_counts& counts) {
    const int samples = bcf_hdr_nsamples(c.hdr);
    const char* field = c.settings->dosage_field.c_str();
    const bool real = c.field_type == BCF_HT_REAL;
    const int n = real ? bcf_get_format_float(c.hdr, rec, field, &c.real_values, &c.real_size)
                       : bcf_get_format_int32(c.hdr, rec, field, &c.int_values, &c.int_size);
    if (n <= 0) return;
    // Only the first value of each sample's block is used as the dosage.
    const int per_sample = n / samples;
    for (int i = 0; i < samples; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * per_sample;
        double value;
        if (real) {
            // Missing or padded values leave the call at missing_call.
            if (bcf_float_is_missing(c.real_values[at]) || bcf_float_is_vector_end(c.real_values[at])) continue;
            value = c.real_values[at];
        } else {
            if (c.int_values[at] == bcf_int32_missing || c.int_values[at] == bcf_int32_vector_end) continue;
            value = c.int_values[at];
        }
        bool not_whole = false;
        // A value farther than the tolerance from a whole number is counted in not_whole and left
        // missing. A whole value outside 0 to 4 stops the run.
        const int d = dosage_from_field(value, c.settings->ref_dosage, not_whole);
        if (not_whole) {
            ++counts.not_whole;
            continue;
        }
        if (d < 0) {
            char text[64];
            // %g writes 5 as "5". For example, 4.9 rounds to 5 within the tolerance and so stops
            // here, rather than being counted as not whole.
            std::snprintf(text, sizeof text, "%g", value);
            stop_import(place(c, marker) + ": sample " + c.hdr->samples[i] + " has " + c.settings->dosage_field + " " +
                        text + "; a tetraploid dosage is 0 to 4");
        }
        calls[static_cast<std::size_t>(i)] = d;
    }
}

// --min-depth: a call whose DP is below the minimum, or not given, becomes missing.
void apply_depth_filter(vcf_context& c, bcf1_t* rec, std::vector<int>& calls, import_counts& counts) {
    const int samples = bcf_hdr_nsamples(c.hdr);
    const int n = bcf_get_format_int32(c.hdr, rec, "DP", &c.depth, &c.depth_size);
    // When DP is absent from the record, per_sample is 0 and every non-missing call is counted as
    // no_depth and made missing.
    const int per_sample = n > 0 ? n / samples : 0;
    for (int i = 0; i < samples; ++i) {
        int& call = calls[static_cast<std::size_t>(i)];
        // Calls that are already missing are neither counted nor changed.
        if (call == missing_call) continue;
        const int32_t dp = n > 0 ? c.depth[static_cast<std::size_t>(i) * per_sample] : bcf_int32_missing;
        if (dp == bcf_int32_missing || dp == bcf_int32_vector_end) {
            ++counts.no_depth;
            call = missing_call;
        } else if (dp < c.settings->min_depth) {
            ++counts.below_depth;
            call = missing_call;
        }
    }
}

}  // namespace

int dosage_from_field(double value, bool ref_dosage, bool& not_whole) {
    // For example, 2.1 rounds to 2 within the tolerance and gives 2, while 2.15 is 0.15 away, so
    // it sets not_whole and gives missing_call.
    const double whole = std::round(value);
    // a little room above 0.1 so that a value written as 2.1 in single precision still counts
    not_whole = std::fabs(value - whole) > 0.1 + 1e-6;
    if (not_whole) return missing_call;
    if (whole < 0 || whole > 4) return -1;
    const int d = static_cast<int>(whole);
    // With ref_dosage, a REF-copy count of 1 becomes 4 - 1 = 3 ALT copies.
    return ref_dosage ? 4 - d : d;
}

imported_markers read_vcf_genotypes(text_input& in, const import_settings& s) {
    imported_markers m;
    m.format = in.kind == input_kind::bcf ? "BCF" : "VCF";
    bcf_hdr_t* hdr = read_vcf_header(in);
    const int samples = bcf_hdr_nsamples(hdr);
    std::vector<std::string> sample_names;
    for (int i = 0; i < samples; ++i) sample_names.emplace_back(hdr->samples[i]);
    const int p1 = sample_index(hdr, s.p1);
    const int p2 = sample_index(hdr, s.p2);
    if (p1 < 0) stop_missing_parent(in.name, s.p1, sample_names, "sample");
    if (p2 < 0) stop_missing_parent(in.name, s.p2, sample_names, "sample");
    // Offspring are all samples except the two parents, in header order, and m.offspring lists
    // their names in the same order as offspring_columns.
    std::vector<int> offspring_columns;
    for (int i = 0; i < samples; ++i)
        if (i != p1 && i != p2) {
            offspring_columns.push_back(i);
            m.offspring.push_back(sample_names[static_cast<std::size_t>(i)]);
        }
    if (offspring_columns.empty()) stop_import(in.name + " has no samples besides the two parents");

    // The aggregate sets only the input, the header and the settings. field_type stays 0 unless a
    // dosage field is named, and the buffers start null.
    vcf_context c{&in, hdr, &s};
    if (!s.dosage_field.empty()) {
        if (!format_field_defined(hdr, s.dosage_field.c_str()))
            stop_import(in.name + " has no FORMAT field " + s.dosage_field + " in its header");
        const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, s.dosage_field.c_str());
        // The field type is read once from the header and decides in dosages_from_field whether
        // float or int32 values are fetched.
        c.field_type = bcf_hdr_id2type(hdr, BCF_HL_FMT, id);
        if (c.field_type != BCF_HT_REAL && c.field_type != BCF_HT_INT)
            stop_import("the FORMAT field " + s.dosage_field + " of " + in.name + " is not numeric");
    } else if (!format_field_defined(hdr, "GT")) {
        stop_import(in.name + " has no GT field in its header; name a numeric dosage field with --dosage-field");
    }
    // DP is required only when a minimum depth is asked for.
    if (s.min_depth > 0 && !format_field_defined(hdr, "DP"))
        stop_import(in.name + " has no FORMAT field DP in its header, so --min-depth cannot be applied");

    bcf1_t* rec = bcf_init();
    std::vector<int> calls(static_cast<std::size_t>(samples));
    // Both vectors are reused for every record. calls covers all samples, and offspring covers
    // only the non-parent columns.
    std::vector<signed char> offspring(offspring_columns.size());
    while (read_vcf_record(in, hdr, rec)) {
        ++m.counts.records;
        // BCF_UN_STR unpacks ID, REF and ALT, which are needed for d.id and d.allele below.
        bcf_unpack(rec, BCF_UN_STR);
        // Multiallelic sites are counted and skipped before any GT is read, so they never reach
        // the allele check in dosages_from_genotypes.
        if (rec->n_allele > 2) {
            ++m.counts.multiallelic;
            continue;
        }
        // A site with no ALT, or with ALT written as ".", is counted and skipped.
        if (rec->n_allele < 2 || std::strcmp(rec->d.allele[1], ".") == 0) {
            ++m.counts.no_alt;
            continue;
        }
        // Without an ID the name is CHROM_POS with a 1-based position: rec->pos 999 on chr1 gives
        // "chr1_1000".
        const std::string name = std::strcmp(rec->d.id, ".") != 0
                                     ? std::string(rec->d.id)
                                     : std::string(bcf_hdr_id2name(hdr, rec->rid)) + "_" + std::to_string(rec->pos + 1);
        // Each record starts from missing_call, so a sample with no GT or field value stays
        // missing.
        std::fill(calls.begin(), calls.end(), missing_call);
        if (s.dosage_field.empty()) dosages_from_genotypes(c, rec, name, calls);
        else dosages_from_field(c, rec, name, calls, m.counts);
        // The depth filter runs after either dosage source, so it applies to GT and field dosages
        // alike.
        if (s.min_depth > 0) apply_depth_filter(c, rec, calls, m.counts);
        for (std::size_t k = 0; k < offspring_columns.size(); ++k)
            offspring[k] = static_cast<signed char>(calls[static_cast<std::size_t>(offspring_columns[k])]);
        // The parents' calls are passed apart from the offspring vector. For BCF, in.line_number
        // here is the record count.
        keep_marker(m, s, name, in.line_number, calls[static_cast<std::size_t>(p1)], calls[static_cast<std::size_t>(p2)],
                    offspring);
    }
    bcf_destroy(rec);
    // htslib grows these buffers with realloc, so they are released with std::free, and a buffer
    // that was never used is still null.
    std::free(c.gt);
    std::free(c.real_values);
    std::free(c.int_values);
    std::free(c.depth);
    bcf_hdr_destroy(hdr);
    return m;
}
