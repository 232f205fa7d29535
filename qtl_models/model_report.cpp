// Records of the model reports.
#include "model_report.h"

#include "free_form.h"

void write_coefficient_block(out_file* out, const std::string& label, const std::vector<std::string>& terms,
                             const model_fit& fit) {
    // Static layouts are parsed on the first call only.
    static const record_layout heading = parse_layout("A, 1X, A8");
    static const record_layout term_row = parse_layout("A8, 2X, G12.4, 2X, G11.4, 2X, F7.2");
    static const record_layout aliased_row = parse_layout("A8, 2X, G12.4, 2X, A11, 2X, A7");
    write_free(out);
    write_record(out, heading, {"Model coefficients ", label});
    write_free(out, "Term      Reg.coeff.    Std.error     t-value");
    // terms must hold at least fit.columns labels; term_labels yields exactly model_columns
    // entries for each model.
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

void write_model_input_echo(out_file* out, const model_input& data) {
    const int nt = data.trait_count;
    // The layout is rebuilt from the trait count on each call. nt=2 gives "4I2, 2X, 2(F8.3)"; nt<1
    // leaves only the four homologue numbers.
    const record_layout echo =
        parse_layout(nt < 1 ? std::string("4I2") : "4I2, 2X, " + std::to_string(nt) + "(F8.3)");
    std::vector<field> values;
    values.reserve(4 + static_cast<std::size_t>(nt > 0 ? nt : 0));
    for (std::size_t g = 0; g < data.homologues.size(); ++g) {
        values.clear();
        for (int h : data.homologues[g]) values.emplace_back(h);
        // The means use the same genotype-major layout that main reads trait columns from.
        for (int t = 0; t < nt; ++t) values.emplace_back(data.means[g * nt + t]);
        write_record(out, echo, values);
    }
}
