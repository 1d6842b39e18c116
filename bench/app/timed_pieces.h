#pragma once

#include <cstdint>

// Where a run's time goes, timed around the program's own calls while the main window runs
// unchanged: the linker sends the calls that the program's libraries make to libcurl's
// curl_easy_perform, to the store's functions and to the run's UI-thread hops through timing
// wrappers (-Wl,--wrap in bench/app/CMakeLists.txt; timed_pieces.cpp). Store calls and hops are
// counted on the run's worker only, so that the pieces never overlap: a store call that the UI
// thread makes inside a hop counts as part of that hop.
namespace qv::bench {

struct Piece {
  double seconds = 0;
  std::int64_t calls = 0;
};

struct PieceTimes {
  Piece requests;  // curl_easy_perform: the request on the wire, answer included
  Piece store;     // the de-duplication store's calls, the durable remember included
  Piece ui_hops;   // the worker waiting for the UI thread (on_ui, on_ui_unlocked)
  Piece run_log;   // lines appended by the run log's sink (on the UI thread, inside hops)
};

// Times the run log's sink from now on (the one the main window installed).
void time_run_log();

PieceTimes piece_times();
void reset_piece_times();

}  // namespace qv::bench
