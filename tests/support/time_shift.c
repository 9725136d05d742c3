// A preload library that moves the world's clock: the real time and every
// file time read back are DR_TIME_SHIFT seconds later (default one year), and
// file times that are set are taken back by the same amount, so a time written
// reads back unchanged. Tests that hold only on the real date fail under it.
//
//   LD_PRELOAD=libdr_time_shift.so DR_TIME_SHIFT=31536000 test_roll_core
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <utime.h>

// The shift is read from the environment once and cached. If the variable is unset or empty, the
// shift is 365 * 86400 = 31536000 seconds. Negative values become 0, and text that strtoll cannot
// read as a number also gives 0. After the first call the value is never below 0, so the variable
// is not read again.
static time_t shift(void) {
    static time_t s = -1;
    if (s < 0) {
        const char* e = getenv("DR_TIME_SHIFT");
        s = e && *e ? (time_t)strtoll(e, NULL, 10) : (time_t)365 * 86400;
        if (s < 0) s = 0;
    }
    return s;
}

// The next definition of a function, normally the C library's.
#define REAL(ret, name, params)          \
    static ret(*real_##name) params;     \
    if (!real_##name) real_##name = (ret(*) params)dlsym(RTLD_NEXT, #name)

// Only wall clocks are shifted; monotonic and CPU-time clocks keep their real values, so measured
// durations are unaffected.
static int wallClock(clockid_t id) {
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_TAI;
}

// ---- the clock ------------------------------------------------------------

int clock_gettime(clockid_t id, struct timespec* ts) {
    // REAL looks up the next definition with dlsym(RTLD_NEXT) on the first call and keeps it in a
    // static pointer for later calls.
    REAL(int, clock_gettime, (clockid_t, struct timespec*));
    int r = real_clock_gettime(id, ts);
    if (r == 0 && wallClock(id)) ts->tv_sec += shift();
    return r;
}

time_t time(time_t* out) {
    struct timespec ts;
    // Going through the wrapped clock_gettime shifts time() exactly once; the result of
    // clock_gettime is not checked.
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
    REAL(int, gettimeofday, (struct timeval*, void*));
    int r = real_gettimeofday(tv, tz);
    // Unlike clock_gettime, every successful call is shifted, with no check of the clock kind.
    if (r == 0) tv->tv_sec += shift();
    return r;
}

int timespec_get(struct timespec* ts, int base) {
    REAL(int, timespec_get, (struct timespec*, int));
    int r = real_timespec_get(ts, base);
    // timespec_get returns the base on success and 0 on failure, so only a successful TIME_UTC
    // read is shifted.
    if (r == TIME_UTC) ts->tv_sec += shift();
    return r;
}

// ---- file times read --------------------------------------------------------

// 64-bit systems only: struct stat and struct stat64 are the same.
static void later(void* p) {
    // The stat64 wrappers pass their buffers here as struct stat, which the note above limits to
    // 64-bit systems.
    struct stat* st = (struct stat*)p;
    st->st_atim.tv_sec += shift();
    st->st_mtim.tv_sec += shift();
    st->st_ctim.tv_sec += shift();
}

// Each wrapper calls the real function and, on success, shifts the buffer, which must be named st
// in the parameter list.
#define STAT_WRAPPER(name, params, types, args) \
    int name params {                           \
        REAL(int, name, types);                 \
        int r = real_##name args;               \
        if (r == 0) later(st);                  \
        return r;                               \
    }
// P wraps a list that contains commas so it passes as a single macro argument.
#define P(...) (__VA_ARGS__)

STAT_WRAPPER(stat, P(const char* p, struct stat* st), P(const char*, struct stat*), (p, st))
STAT_WRAPPER(lstat, P(const char* p, struct stat* st), P(const char*, struct stat*), (p, st))
STAT_WRAPPER(fstat, P(int fd, struct stat* st), P(int, struct stat*), (fd, st))
STAT_WRAPPER(fstatat, P(int d, const char* p, struct stat* st, int f), P(int, const char*, struct stat*, int),
             (d, p, st, f))
STAT_WRAPPER(stat64, P(const char* p, struct stat64* st), P(const char*, struct stat64*), (p, st))
STAT_WRAPPER(lstat64, P(const char* p, struct stat64* st), P(const char*, struct stat64*), (p, st))
STAT_WRAPPER(fstat64, P(int fd, struct stat64* st), P(int, struct stat64*), (fd, st))
STAT_WRAPPER(fstatat64, P(int d, const char* p, struct stat64* st, int f), P(int, const char*, struct stat64*, int),
             (d, p, st, f))
// Objects built against older C libraries call these.
STAT_WRAPPER(__xstat, P(int v, const char* p, struct stat* st), P(int, const char*, struct stat*), (v, p, st))
STAT_WRAPPER(__xstat64, P(int v, const char* p, struct stat64* st), P(int, const char*, struct stat64*), (v, p, st))
STAT_WRAPPER(__lxstat, P(int v, const char* p, struct stat* st), P(int, const char*, struct stat*), (v, p, st))
STAT_WRAPPER(__lxstat64, P(int v, const char* p, struct stat64* st), P(int, const char*, struct stat64*), (v, p, st))
STAT_WRAPPER(__fxstat, P(int v, int fd, struct stat* st), P(int, int, struct stat*), (v, fd, st))
STAT_WRAPPER(__fxstat64, P(int v, int fd, struct stat64* st), P(int, int, struct stat64*), (v, fd, st))
STAT_WRAPPER(__fxstatat, P(int v, int d, const char* p, struct stat* st, int f),
             P(int, int, const char*, struct stat*, int), (v, d, p, st, f))
STAT_WRAPPER(__fxstatat64, P(int v, int d, const char* p, struct stat64* st, int f),
             P(int, int, const char*, struct stat64*, int), (v, d, p, st, f))

int statx(int dirfd, const char* restrict path, int flags, unsigned int mask, struct statx* restrict sx) {
    REAL(int, statx, (int, const char*, int, unsigned int, struct statx*));
    int r = real_statx(dirfd, path, flags, mask, sx);
    if (r == 0) {
        // Birth time is shifted too, along with access, change and modification times.
        sx->stx_atime.tv_sec += shift();
        sx->stx_btime.tv_sec += shift();
        sx->stx_ctime.tv_sec += shift();
        sx->stx_mtime.tv_sec += shift();
    }
    return r;
}

// ---- file times set ---------------------------------------------------------

static const struct timespec* earlierSpec(const struct timespec* in, struct timespec* out) {
    // A NULL array means "set both times to now" and is passed through unchanged. UTIME_NOW and
    // UTIME_OMIT entries keep their seconds. Other entries are moved back so that a later stat,
    // which adds the shift, reads the requested value: with the default shift, setting T stores
    // T−31536000 and stat reports T.
    if (!in) return NULL;
    for (int i = 0; i < 2; ++i) {
        out[i] = in[i];
        if (in[i].tv_nsec != UTIME_NOW && in[i].tv_nsec != UTIME_OMIT) out[i].tv_sec -= shift();
    }
    return out;
}

// timeval has no NOW or OMIT markers, so both entries are always moved back.
static const struct timeval* earlierVal(const struct timeval* in, struct timeval* out) {
    if (!in) return NULL;
    for (int i = 0; i < 2; ++i) {
        out[i] = in[i];
        out[i].tv_sec -= shift();
    }
    return out;
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
    REAL(int, utimensat, (int, const char*, const struct timespec*, int));
    struct timespec t[2];
    // The shifted copy goes into a local array, so the caller's array is left as it was.
    return real_utimensat(dirfd, path, earlierSpec(times, t), flags);
}

int futimens(int fd, const struct timespec times[2]) {
    REAL(int, futimens, (int, const struct timespec*));
    struct timespec t[2];
    return real_futimens(fd, earlierSpec(times, t));
}

int utimes(const char* path, const struct timeval times[2]) {
    REAL(int, utimes, (const char*, const struct timeval*));
    struct timeval t[2];
    return real_utimes(path, earlierVal(times, t));
}

int lutimes(const char* path, const struct timeval times[2]) {
    REAL(int, lutimes, (const char*, const struct timeval*));
    struct timeval t[2];
    return real_lutimes(path, earlierVal(times, t));
}

int futimes(int fd, const struct timeval times[2]) {
    REAL(int, futimes, (int, const struct timeval*));
    struct timeval t[2];
    return real_futimes(fd, earlierVal(times, t));
}

int futimesat(int dirfd, const char* path, const struct timeval times[2]) {
    REAL(int, futimesat, (int, const char*, const struct timeval*));
    struct timeval t[2];
    return real_futimesat(dirfd, path, earlierVal(times, t));
}

int utime(const char* path, const struct utimbuf* times) {
    REAL(int, utime, (const char*, const struct utimbuf*));
    // A NULL utimbuf sets the current time and is passed through unshifted.
    if (!times) return real_utime(path, NULL);
    struct utimbuf t = *times;
    t.actime -= shift();
    t.modtime -= shift();
    return real_utime(path, &t);
}
