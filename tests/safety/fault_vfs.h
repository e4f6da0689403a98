#pragma once
// A test SQLite VFS over the default one: it counts the bytes read and the writes, syncs, locks,
// truncations and file deletions of every connection opened after install(), fails the Nth of a kind with
// a chosen error, and can make every file open read-only (a condition that holds for root).
#include <sqlite3.h>

namespace fault_vfs {

enum class Op { Write, Sync, Lock, Truncate, Delete };
inline constexpr Op kAllOps[] = {Op::Write, Op::Sync, Op::Lock, Op::Truncate, Op::Delete};
const char* op_name(Op op);

// Registers the shim as the default VFS (once per process); later calls do nothing.
void install();
// Fails the nth call (from 1) of `op` made after this call with `error`, once.
void arm(Op op, int nth, int error);
void disarm();
// True once the armed failure was returned.
bool fired();
// Calls of `op` since the last arm() or reset_counts().
int count(Op op);
void reset_counts();
// Bytes read by every connection since the last reset_counts() (reads are counted, never failed).
long long bytes_read();
// While on, files open read-only whatever the caller asks.
void set_read_only(bool on);

// Arms a failure for the lifetime of the object.
class Armed {
public:
    Armed(Op op, int nth, int error) { arm(op, nth, error); }
    ~Armed() { disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace fault_vfs
