/*
 * A SQLite VFS that forwards every call to the default VFS found by install(). It counts writes,
 * syncs, locks, truncations and deletions in one process-wide State and fails the armed call once
 * with the chosen error. Each shim file is a sqlite3_file header followed directly by the real
 * VFS's file; szOsFile reserves both and real_file steps over the header. shim_open can downgrade
 * or refuse read-write opens before opening the real file, and reads are only summed, never
 * failed. arm() resets the counts, so its nth counts calls made after it.
 */
#include "fault_vfs.h"

#include <cstring>

namespace fault_vfs {
namespace {

// counts is indexed by int(Op), one slot for each of the five Op values. nth is compared with the
// count after increment, so it starts at 1.
struct State {
    sqlite3_vfs* real = nullptr;
    int counts[5] = {};
    bool armed = false;
    Op op = Op::Write;
    int nth = 0;
    int error = SQLITE_IOERR;
    bool fired = false;
    bool read_only = false;
    long long bytes_read = 0;
};
// One state for the whole process, so counts add up over every connection opened through the shim.
State state;

// Our file: the methods below, then the real VFS's file right after it.
struct ShimFile {
    // base is the only and first member, so the sqlite3_file pointer SQLite passes is the
    // ShimFile's address.
    sqlite3_file base;
};
// Adding 1 to a ShimFile pointer moves by sizeof(ShimFile), onto the space for the real file that
// szOsFile set aside.
sqlite3_file* real_file(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<ShimFile*>(file) + 1); }

// Counts the call and answers the error when it is the armed one.
int inject(Op op)
{
    // The count is kept even when nothing is armed. A match disarms before returning the error, so
    // each arm() fails at most one call.
    const int n = ++state.counts[int(op)];
    if (state.armed && state.op == op && n == state.nth) {
        state.armed = false;
        state.fired = true;
        return state.error;
    }
    return SQLITE_OK;
}

int shim_close(sqlite3_file* f)
{
    sqlite3_file* real = real_file(f);
    // The real file may hold no methods when its open failed, and then there is nothing to close.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int shim_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    // The requested amount is added before the read, whatever the read returns.
    state.bytes_read += amount;
    sqlite3_file* real = real_file(f);
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int shim_write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (int code = inject(Op::Write))
        return code;
    sqlite3_file* real = real_file(f);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (int code = inject(Op::Truncate))
        return code;
    sqlite3_file* real = real_file(f);
    return real->pMethods->xTruncate(real, size);
}
int shim_sync(sqlite3_file* f, int flags)
{
    if (int code = inject(Op::Sync))
        return code;
    sqlite3_file* real = real_file(f);
    return real->pMethods->xSync(real, flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xFileSize(real, size);
}
int shim_lock(sqlite3_file* f, int level)
{
    if (int code = inject(Op::Lock))
        return code;
    sqlite3_file* real = real_file(f);
    return real->pMethods->xLock(real, level);
}
int shim_unlock(sqlite3_file* f, int level)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xUnlock(real, level);
}
int shim_check_reserved(sqlite3_file* f, int* out)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xCheckReservedLock(real, out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xFileControl(real, op, arg);
}
int shim_sector_size(sqlite3_file* f)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xSectorSize(real);
}
int shim_device_characteristics(sqlite3_file* f)
{
    sqlite3_file* real = real_file(f);
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1 methods: no shared memory, so a WAL file cannot be opened through the shim (the
// corrections use the rollback journal).
const sqlite3_io_methods kMethods = {
    1, shim_close, shim_read, shim_write, shim_truncate, shim_sync, shim_file_size, shim_lock,
    shim_unlock, shim_check_reserved, shim_file_control, shim_sector_size, shim_device_characteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags)
{
    // In read-only mode an open that may create the file fails with SQLITE_CANTOPEN. Any other
    // read-write open is turned into a read-only one.
    if (state.read_only && (flags & SQLITE_OPEN_READWRITE)) {
        if (flags & SQLITE_OPEN_CREATE)
            return SQLITE_CANTOPEN;
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
    }
    // Cleared first, so a failed real open that set no methods leaves SQLite nothing to close.
    f->pMethods = nullptr;
    sqlite3_file* real = real_file(f);
    const int code = state.real->xOpen(state.real, name, real, flags, out_flags);
    // Methods are set whenever the real file got some, even on failure, so the later xClose still
    // reaches the real file.
    if (code == SQLITE_OK || real->pMethods)
        f->pMethods = &kMethods;
    return code;
}
int shim_delete(sqlite3_vfs*, const char* name, int sync_dir)
{
    if (int code = inject(Op::Delete))
        return code;
    return state.real->xDelete(state.real, name, sync_dir);
}
int shim_access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return state.real->xAccess(state.real, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return state.real->xFullPathname(state.real, name, size, out);
}
int shim_randomness(sqlite3_vfs*, int size, char* out) { return state.real->xRandomness(state.real, size, out); }
int shim_sleep(sqlite3_vfs*, int microseconds) { return state.real->xSleep(state.real, microseconds); }
int shim_current_time(sqlite3_vfs*, double* out) { return state.real->xCurrentTime(state.real, out); }
int shim_last_error(sqlite3_vfs*, int size, char* out) { return state.real->xGetLastError(state.real, size, out); }

sqlite3_vfs shim = {};

} // namespace

const char* op_name(Op op)
{
    switch (op) {
    case Op::Write: return "write";
    case Op::Sync: return "sync";
    case Op::Lock: return "lock";
    case Op::Truncate: return "truncate";
    case Op::Delete: return "delete";
    }
    // Reached only for a value outside the five enumerators.
    return "";
}

void install()
{
    // A non-null real VFS means the shim is registered already.
    if (state.real)
        return;
    state.real = sqlite3_vfs_find(nullptr);
    shim.iVersion = 1;
    // Room for the shim's header plus whatever the default VFS needs for its own file.
    shim.szOsFile = int(sizeof(ShimFile)) + state.real->szOsFile;
    shim.mxPathname = state.real->mxPathname;
    shim.zName = "voxa_fault";
    shim.xOpen = shim_open;
    shim.xDelete = shim_delete;
    shim.xAccess = shim_access;
    shim.xFullPathname = shim_full_pathname;
    shim.xRandomness = shim_randomness;
    shim.xSleep = shim_sleep;
    shim.xCurrentTime = shim_current_time;
    shim.xGetLastError = shim_last_error;
    // The second argument makes the shim the default, so later connections that name no VFS go
    // through it.
    sqlite3_vfs_register(&shim, 1);
}

void arm(Op op, int nth, int error)
{
    // Counts and bytes read start again from zero, and fired is cleared, so fired() speaks only of
    // this arm.
    reset_counts();
    state.armed = true;
    state.op = op;
    state.nth = nth;
    state.error = error;
    state.fired = false;
}

// Only the armed flag drops; fired and the counts stay readable after the run.
void disarm() { state.armed = false; }
bool fired() { return state.fired; }
int count(Op op) { return state.counts[int(op)]; }
void reset_counts()
{
    std::memset(state.counts, 0, sizeof state.counts);
    state.bytes_read = 0;
}
long long bytes_read() { return state.bytes_read; }
void set_read_only(bool on) { state.read_only = on; }

} // namespace fault_vfs
