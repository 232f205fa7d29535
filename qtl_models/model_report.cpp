// Records of the model reports.
#include "model_report.h"

#include "free_form.h"

void write_coefficient_block(out_file* out, const std::string& label, const std::vector<std::string>& terms,
                             const model_fit& fit) {
    static const record_layout heading = parse_layout("A, 1X, A8");
    static const record_layout term_row = parse_layout("A8, 2X, G12.4, 2X, G11.4, 2X, F7.2");
    static const record_layout aliased_row = parse_layout("A8, 2X, G12.4, 2X, A11, 2X, A7");
    write_free(out);
    write_record(out, heading, {"Model coefficients ", label});
    write_free(out, "Term      Reg.coeff.    Std.error     t-value");
    for (int j = 0; j < fit.columns; ++j) {
        if (fit.aliased[j])
            write_record(out, aliased_row, {terms[j], 0.0, "aliased", "aliased"});
        else
            write_record(out, term_row, {terms[j], fit.coefficient[j], fit.std_error[j], fit.t_value[j]});
    }
}

void write_model_summary(out_file* out, const std::string& label, const model_fit& fit) {
    static const record_layout summary = parse_layout("A8, 2X, F8.3, 2X, F8.3");
    write_record(out, summary, {label, fit.adjusted_r2, fit.sic});
}

record_layout genotype_echo_layout(int trait_count) {
    if (trait_count < 1) return parse_layout("4I2");
    return parse_layout("4I2, 2X, " + std::to_string(trait_count) + "(F8.3)");
}

void write_genotype_echo(out_file* out, const record_layout& echo, const int* homologues, const double* means,
                         int trait_count) {
    std::vector<field> values;
    values.reserve(4 + trait_count);
    for (int k = 0; k < 4; ++k) values.emplace_back(homologues[k]);
    for (int t = 0; t < trait_count; ++t) values.emplace_back(means[t]);
    write_record(out, echo, values);
}
