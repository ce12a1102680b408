/* Makes chosen system calls fail, for tests of what the program does when a
 * disk fails. Preloaded into a test; inert until PINAFILE_FAIL is set to
 * "call:N:ERRNO" (the Nth call and every later one fail with ERRNO) or
 * "write:N:ERRNO:short" (the Nth write writes half of what it was given,
 * later ones fail, as when a disk fills) or "write:N:ERRNO:full-once" (the
 * same, but only the write after the Nth fails: space is freed again, and
 * a program that undoes its half write can) or "write:N:ERRNO:kill" (the Nth
 * write writes half, then the process dies of SIGKILL, as under kill -9
 * part way through a write) or "call:N:ERRNO:kill" for any other call (the
 * process dies of SIGKILL just before the Nth call, as under kill -9 between
 * two steps), or "call:N:pause:FILE" (the Nth call waits until FILE
 * exists, having written the call's name to FILE.waiting, then goes ahead:
 * another process may change files meanwhile). Only writes to regular
 * files count. Calls: write, fsync, fdatasync, setxattr, fsetxattr, rename,
 * link, linkat; "any" counts them all, "filesync" and "foldersync" the
 * syncs of files and of folders. Counting starts afresh whenever the
 * setting changes.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <time.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

enum outcome { PASS, FAIL, SHORT, KILL };

static char armed[128];
static long calls;
/* The program syncs on two threads at once: each call is counted once. */
static pthread_mutex_t counting = PTHREAD_MUTEX_INITIALIZER;

static int errno_named(const char *name)
{
    static const struct { const char *name; int value; } known[] = {
        {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"ENOTSUP", ENOTSUP},
        {"EACCES", EACCES}, {"EROFS", EROFS}, {"EPERM", EPERM},
    };
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (strcmp(name, known[i].name) == 0)
            return known[i].value;
    return atoi(name);
}

/* dlsym returns an object pointer; a union turns it into the function's. */
#define REAL(name) (((union { void *object; __typeof__(&name) function; }){dlsym(RTLD_NEXT, #name)}).function)

/* Tells the test which call waits, then waits for its word. */
static void pause_for(const char *go, const char *call)
{
    char waiting[256];
    snprintf(waiting, sizeof waiting, "%s.waiting", go);
    const int fd = open(waiting, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (REAL(write)(fd, call, strlen(call)) < 0)
            perror("failcall: the waiting call's name");
        close(fd);
    }
    const struct timespec step = {0, 1000000};
    while (access(go, F_OK) != 0)
        nanosleep(&step, NULL);
}

static enum outcome decide_counted(const char *call, const char *alias, const char **pause_file);

/* `alias`, when not NULL, is a narrower name the call also counts under. */
static enum outcome decide_as(const char *call, const char *alias)
{
    const char *pause_file = NULL;
    pthread_mutex_lock(&counting);
    const enum outcome outcome = decide_counted(call, alias, &pause_file);
    pthread_mutex_unlock(&counting);
    /* Waited for outside the count: other calls go on meanwhile. */
    if (pause_file)
        pause_for(pause_file, call);
    return outcome;
}

static enum outcome decide(const char *call)
{
    return decide_as(call, NULL);
}

/* The file a paused call waits for, copied out of the setting's words. */
static char pause_word[128];

static enum outcome decide_counted(const char *call, const char *alias, const char **pause_file)
{
    const char *setting = getenv("PINAFILE_FAIL");
    if (!setting || !*setting) {
        armed[0] = '\0';
        return PASS;
    }
    if (strcmp(setting, armed) != 0) {
        strncpy(armed, setting, sizeof armed - 1);
        calls = 0;
    }
    char spec[128];
    strncpy(spec, setting, sizeof spec - 1);
    spec[sizeof spec - 1] = '\0';
    char *save = NULL;
    const char *name = strtok_r(spec, ":", &save);
    const char *nth = strtok_r(NULL, ":", &save);
    const char *error = strtok_r(NULL, ":", &save);
    const char *mode = strtok_r(NULL, ":", &save);
    if (!name || !nth || !error
        || (strcmp(name, call) != 0 && strcmp(name, "any") != 0 && (!alias || strcmp(name, alias) != 0)))
        return PASS;
    const long n = atol(nth);
    if (++calls < n)
        return PASS;
    if (strcmp(error, "pause") == 0) {
        if (calls == n && mode) {
            strncpy(pause_word, mode, sizeof pause_word - 1);
            *pause_file = pause_word;
        }
        return PASS;
    }
    const int once = mode && strcmp(mode, "full-once") == 0;
    if (once && calls > n + 1)
        return PASS;
    errno = errno_named(error);
    if (mode && strcmp(mode, "kill") == 0)
        return KILL;
    const int halfFirst = mode && (strcmp(mode, "short") == 0 || once);
    return calls == n && halfFirst ? SHORT : FAIL;
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    /* Only writes to files fail: not the test's output, nor the event
     * loop's wake-ups. */
    struct stat info;
    if (fd > 2 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const int saved = errno;
        switch (decide("write")) {
        case FAIL:
            return -1;
        case SHORT:
            errno = saved;
            count = count > 1 ? count / 2 : count;
            break;
        case KILL:
            REAL(write)(fd, buffer, count > 1 ? count / 2 : count);
            raise(SIGKILL);
            return -1;
        case PASS:
            errno = saved;
            break;
        }
    }
    return REAL(write)(fd, buffer, count);
}

#define FAILABLE(call, params, args)                                                                 \
    int call params                                                                                  \
    {                                                                                                \
        const int saved = errno;                                                                     \
        const enum outcome outcome = decide(#call);                                                  \
        if (outcome == KILL)                                                                         \
            raise(SIGKILL);                                                                          \
        if (outcome != PASS)                                                                         \
            return -1;                                                                               \
        errno = saved;                                                                               \
        return REAL(call) args;                                                                      \
    }

/* "filesync" counts only the syncs of regular files, "foldersync" only
 * those of folders: a program may sync both kinds at once on two threads. */
int fsync(int fd)
{
    const int saved = errno;
    struct stat info;
    const char *alias = NULL;
    if (fstat(fd, &info) == 0)
        alias = S_ISDIR(info.st_mode) ? "foldersync" : S_ISREG(info.st_mode) ? "filesync" : NULL;
    const enum outcome outcome = decide_as("fsync", alias);
    if (outcome == KILL)
        raise(SIGKILL);
    if (outcome != PASS)
        return -1;
    errno = saved;
    return REAL(fsync)(fd);
}
FAILABLE(fdatasync, (int fd), (fd))
FAILABLE(fsetxattr, (int fd, const char *name, const void *value, size_t size, int flags),
         (fd, name, value, size, flags))
FAILABLE(setxattr, (const char *path, const char *name, const void *value, size_t size, int flags),
         (path, name, value, size, flags))
FAILABLE(rename, (const char *from, const char *to), (from, to))
FAILABLE(link, (const char *from, const char *to), (from, to))
FAILABLE(linkat, (int fromFolder, const char *from, int toFolder, const char *to, int flags),
         (fromFolder, from, toFolder, to, flags))
