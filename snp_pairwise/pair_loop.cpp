// Parallel pair loop: per-thread report files, and summary rows written in pair order as
// soon as every earlier row is done, so that no table of all pairs is ever held.
#include "pair_loop.h"

#include <omp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "pair_summary_file.h"
#include "record_layout.h"
#include "thread_reports.h"

namespace {

// Rows of results waiting for their turn in the summary file.
struct summary_stream {
    const kept_markers* markers = nullptr;
    out_file* out = nullptr;
    int rows = 0;                                   // first markers: kept_count - 1
    std::vector<std::vector<pair_result>> results;  // per row, until written
    std::unique_ptr<std::atomic<bool>[]> ready;
    std::atomic<int> next{0};                       // first row not yet written
    std::mutex writer;
};

// Writes the rows that are ready in order, while no other thread is writing them. A row
// that becomes ready while another thread writes is taken by that thread's last check,
// or by the next delivery, or at the end.
void write_ready_rows(summary_stream& s) {
    for (;;) {
        if (!s.writer.try_lock()) return;
        int row = s.next.load();
        while (row < s.rows && s.ready[row].load(std::memory_order_acquire)) {
            write_summary_row(s.out, *s.markers, row, s.results[row].data());
            std::vector<pair_result>().swap(s.results[row]);
            ++row;
        }
        s.next.store(row);
        s.writer.unlock();
        if (row >= s.rows || !s.ready[row].load(std::memory_order_acquire)) return;
    }
}

}  // namespace

int run_pair_loop(const pair_context& context, std::string_view stem, const thread_files& main_files,
                  out_file* summary) {
    static const record_layout progress = parse_layout("A, I4");
    const int count = context.markers->count;
    summary_stream stream;
    stream.markers = context.markers;
    stream.out = summary;
    stream.rows = count > 1 ? count - 1 : 0;
    stream.results.resize(static_cast<std::size_t>(stream.rows));
    stream.ready = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(stream.rows));
    for (int i = 0; i < stream.rows; ++i) stream.ready[i].store(false);

    int thread_count = 1;
#pragma omp parallel default(none) shared(context, stem, main_files, stream, thread_count, count, progress)
    {
        const int t = omp_get_thread_num();
        if (t == 0) thread_count = omp_get_num_threads();
        thread_files files = main_files;
        if (t > 0) {
            files.report = open_output(8 + 3 * t, thread_file_name(stem, t, ".SNPout"));
            if (context.full_output) files.full = open_output(10 + 3 * t, thread_file_name(stem, t, ".SNPfullout"));
        }
        pair_fit_scratch scratch;

#pragma omp for schedule(dynamic, 10)
        for (int i = 0; i < count - 1; ++i) {
            write_record(console_output(), progress, {"pairwise ", i + 1});
            std::vector<pair_result> row(static_cast<std::size_t>(count - 1 - i));
            analyse_pairs_of_marker(context, i, files, row.data(), scratch);
            stream.results[static_cast<std::size_t>(i)] = std::move(row);
            stream.ready[i].store(true, std::memory_order_release);
            write_ready_rows(stream);
        }

        if (t > 0) {
            close_output(files.report);
            if (files.full) close_output(files.full);
        }
    }
    write_ready_rows(stream);
    return thread_count;
}
