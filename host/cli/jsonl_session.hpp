// kelvo-host --jsonl: one call per input line, one JSON answer per line.
#pragma once

#include <kelvo_host/editor.hpp>

#include <iosfwd>

namespace kelvo::host::cli {

// Reads calls until the end of the input and answers each on `out`, flushed
// line by line. A line that is not a call gets an error line and the run goes
// on; blank lines are skipped. Answers the program's exit code.
int run_jsonl(Editor &editor, Instance &instance, std::istream &in, std::ostream &out);

} // namespace kelvo::host::cli
