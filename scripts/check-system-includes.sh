#!/usr/bin/env bash
# Lists the files that use a name of the C library (POSIX, Linux and the ISO C
# names beside them) without including the header that declares it. A name
# that only arrives through another header (Qt's, GoogleTest's or another
# system header) goes the day a library update tidies that header, as
# AT_FDCWD went from <sys/stat.h>.
#
#   scripts/check-system-includes.sh [FILE...]   (default: src tests bench tools fuzz)
#
# Prints "FILE: <header> for NAME..." and exits 1 when something is missing.
# Comments and string literals are not read. Calls of names that members share
# (close, read, open, rename, mount ...) count only written as ::name( or
# std::name(, which is how this tree calls the system; a bare call of one of
# them is taken for the member. The C library declares renameat2 and RENAME_*
# in <stdio.h>; this tree asks for <fcntl.h> beside it, as for AT_FDCWD.
set -euo pipefail

# headers (any one of them will do) | how a use looks | names
#   names: the name anywhere (macros, constants, types)
#   calls: name( or ::name( or std::name(
#   qcalls: ::name( or std::name( only
table=$(cat <<'EOF'
fcntl.h                  | names  | O_[A-Z]+|AT_(?:FDCWD|SYMLINK_NOFOLLOW|SYMLINK_FOLLOW|REMOVEDIR|EMPTY_PATH|EACCESS)|F_(?:GETFD|SETFD|GETFL|SETFL|GETLK|SETLKW?|OFD_(?:GETLK|SETLKW?)|DUPFD(?:_CLOEXEC)?|RDLCK|WRLCK|UNLCK)|FD_CLOEXEC|POSIX_FADV_[A-Z]+|FALLOC_FL_[A-Z_]+
fcntl.h                  | calls  | openat|creat|fcntl|posix_fallocate|posix_fadvise|fallocate
fcntl.h                  | qcalls | open
fcntl.h linux/fs.h       | names  | RENAME_(?:NOREPLACE|EXCHANGE|WHITEOUT)
cstdio stdio.h           | names  | RENAME_(?:NOREPLACE|EXCHANGE|WHITEOUT)|EOF|FILE|stdout|stderr|stdin
cstdio stdio.h           | calls  | renameat2?|fileno|fdopen|popen|pclose|printf|fprintf|snprintf|sprintf|vsnprintf|puts|fputs|fflush|fopen|fclose|fread|fwrite|fscanf|sscanf|perror|fgets|setvbuf
cstdio stdio.h           | qcalls | rename
unistd.h cstdio stdio.h fcntl.h | names | SEEK_(?:SET|CUR|END|DATA|HOLE)
sys/stat.h               | names  | S_IS(?:REG|DIR|LNK|FIFO|SOCK|CHR|BLK)|S_I[RWX](?:USR|GRP|OTH)|S_IRWX[UGO]|S_IS[UG]ID|S_ISVTX|S_IFMT|S_IF(?:REG|DIR|LNK|FIFO|SOCK)|UTIME_(?:NOW|OMIT)|struct\s+stat
sys/stat.h               | calls  | fstat|lstat|fstatat|fchmod|fchmodat|mkdirat|futimens|utimensat|mkfifo|mknod|statx
sys/stat.h               | qcalls | stat|chmod|mkdir|umask
unistd.h                 | names  | [FRWX]_OK|STD(?:IN|OUT|ERR)_FILENO|_SC_[A-Z_0-9]+|_PC_[A-Z_]+|environ
unistd.h                 | calls  | pread|pwrite|unlinkat|fdatasync|syncfs|getpid|getppid|getuid|geteuid|getgid|getegid|lseek|ftruncate|dup2|dup3|pipe2?|fork|execv|execve|execvp|execl|execlp|_exit|faccessat|linkat|symlink|symlinkat|readlink|readlinkat|fchown|fchownat|lchown|sysconf|pathconf|fpathconf|usleep|isatty|getcwd|fchdir|setsid|gethostname|syscall|copy_file_range|getgroups
unistd.h                 | qcalls | close|read|write|unlink|rmdir|fsync|sync|truncate|dup|access|link|chown|chdir|sleep|pause|alarm
sys/file.h               | names  | LOCK_(?:SH|EX|UN|NB)
sys/file.h               | qcalls | flock
cerrno errno.h           | names  | errno|E(?:PERM|NOENT|SRCH|INTR|IO|NXIO|2BIG|NOEXEC|BADF|CHILD|AGAIN|NOMEM|ACCES|FAULT|BUSY|EXIST|XDEV|NODEV|NOTDIR|ISDIR|INVAL|NFILE|MFILE|NOTTY|TXTBSY|FBIG|NOSPC|SPIPE|ROFS|MLINK|PIPE|DOM|RANGE|DEADLK|NAMETOOLONG|NOLCK|NOSYS|NOTEMPTY|LOOP|WOULDBLOCK|NODATA|NOTSUP|OPNOTSUPP|DQUOT|STALE|CANCELED|TIMEDOUT|CONNREFUSED|CONNRESET|ADDRINUSE|NOTCONN|INPROGRESS|ALREADY|OVERFLOW|ILSEQ)
cstring string.h         | calls  | strerror|strerror_r|strsignal|memcpy|memcmp|memchr|memmove|memset|strlen|strcmp|strncmp|strcpy|strncpy|strstr|strchr|strrchr|strdup
cstdlib stdlib.h         | names  | EXIT_(?:SUCCESS|FAILURE)
cstdlib stdlib.h         | qcalls | abort|exit
cstdlib stdlib.h         | calls  | mkstemp|mkostemp|mkdtemp|realpath|setenv|unsetenv|getenv|atoi|strtol|strtoul|strtoll|strtoull|strtod|malloc|calloc|realloc
cctype ctype.h           | calls  | isalnum|isalpha|isdigit|isxdigit|isspace|isupper|islower|isprint|ispunct|iscntrl|toupper|tolower
cstdlib stdlib.h cmath math.h | qcalls | abs|labs|llabs
cmath math.h             | qcalls | fabs|floor|ceil|round|lround|llround|trunc|fmod|sqrt|pow|exp|log|log10|log2|isfinite|isnan|isinf|nearbyint|rint|lrint|copysign|modf|hypot
climits limits.h         | names  | NAME_MAX|PATH_MAX|PIPE_BUF|SSIZE_MAX|U?INT_(?:MAX|MIN)|U?LONG_(?:MAX|MIN)|U?LLONG_(?:MAX|MIN)|CHAR_BIT
ctime time.h sys/stat.h  | names  | CLOCK_(?:MONOTONIC|REALTIME|PROCESS_CPUTIME_ID|THREAD_CPUTIME_ID|BOOTTIME)|timespec
ctime time.h             | calls  | clock_gettime|nanosleep|localtime_r|gmtime_r|timegm
sys/mman.h               | names  | MAP_(?:SHARED|PRIVATE|ANONYMOUS|FAILED|FIXED|POPULATE|NORESERVE)|PROT_(?:READ|WRITE|EXEC|NONE)|MS_(?:SYNC|ASYNC|INVALIDATE)|MADV_[A-Z_]+|MFD_[A-Z_]+
sys/mman.h               | calls  | mmap|munmap|msync|madvise|mprotect|mlock|munlock|memfd_create|mremap
csignal signal.h         | names  | SIG(?:KILL|TERM|INT|STOP|CONT|CHLD|PIPE|ALRM|USR1|USR2|HUP|QUIT|ABRT|SEGV|BUS|XFSZ|_DFL|_IGN|_BLOCK|_UNBLOCK|_SETMASK)|SA_(?:RESTART|SIGINFO|RESETHAND|NODEFER)|sigset_t|sig_atomic_t|siginfo_t|struct\s+sigaction
csignal signal.h         | calls  | sigaction|sigemptyset|sigfillset|sigaddset|sigdelset|sigprocmask|pthread_sigmask|sigwait|killpg
csignal signal.h         | qcalls | kill|raise|signal
sys/wait.h               | names  | W(?:IFEXITED|EXITSTATUS|IFSIGNALED|TERMSIG|IFSTOPPED|STOPSIG|NOHANG|UNTRACED)
sys/wait.h               | calls  | waitpid|wait3|wait4|waitid
sys/wait.h               | qcalls | wait
sys/syscall.h            | names  | SYS_[a-z_0-9]+
dirent.h                 | names  | DIR|dirent
dirent.h                 | calls  | opendir|fdopendir|readdir|closedir|rewinddir|dirfd|scandir
sys/statvfs.h            | names  | struct\s+statvfs|ST_RDONLY
sys/statvfs.h            | calls  | statvfs|fstatvfs
sys/vfs.h sys/statfs.h   | calls  | fstatfs
sys/vfs.h sys/statfs.h   | qcalls | statfs
sys/mount.h              | names  | MS_(?:RDONLY|NOSUID|NODEV|NOEXEC|REMOUNT|BIND|MOVE|REC|PRIVATE|NOATIME)|MNT_(?:FORCE|DETACH)
sys/mount.h              | calls  | umount2
sys/mount.h              | qcalls | mount|umount
sys/xattr.h              | names  | XATTR_(?:CREATE|REPLACE)
sys/xattr.h              | calls  | [lf]?setxattr|[lf]?getxattr|[lf]?listxattr|[lf]?removexattr
sys/sendfile.h           | calls  | sendfile
sys/ioctl.h              | qcalls | ioctl
sys/resource.h           | names  | RLIMIT_[A-Z]+|RLIM_INFINITY|RUSAGE_(?:SELF|CHILDREN|THREAD)|rlimit|rusage
sys/resource.h           | calls  | setrlimit|getrlimit|prlimit|getrusage
sys/inotify.h            | names  | IN_(?:ACCESS|MODIFY|ATTRIB|CLOSE_WRITE|CLOSE_NOWRITE|OPEN|MOVED_FROM|MOVED_TO|CREATE|DELETE|DELETE_SELF|MOVE_SELF|NONBLOCK|CLOEXEC|ISDIR|ONLYDIR|IGNORED|Q_OVERFLOW)|inotify_event
sys/inotify.h            | calls  | inotify_init1?|inotify_add_watch|inotify_rm_watch
poll.h sys/poll.h        | names  | POLL(?:IN|OUT|ERR|HUP|NVAL|PRI)|pollfd|nfds_t
poll.h sys/poll.h        | qcalls | poll|ppoll
sys/socket.h             | names  | AF_(?:UNIX|LOCAL|INET6?)|SOCK_(?:STREAM|DGRAM|CLOEXEC|NONBLOCK)|SOL_SOCKET|MSG_NOSIGNAL|SHUT_(?:RD|WR|RDWR)|struct\s+sockaddr|socklen_t
sys/socket.h             | calls  | socketpair|setsockopt|getsockopt|accept4
sys/socket.h             | qcalls | socket|bind|listen|accept|connect|send|recv|shutdown
sys/time.h               | names  | timeval
sys/time.h               | calls  | gettimeofday|utimes|futimes|lutimes|setitimer
pwd.h                    | names  | struct\s+passwd
pwd.h                    | calls  | getpwuid|getpwnam|getpwuid_r|getpwnam_r
grp.h                    | names  | struct\s+group
grp.h                    | calls  | getgrgid|getgrnam|getgrgid_r|getgrnam_r|getgrouplist
dlfcn.h                  | names  | RTLD_(?:LAZY|NOW|GLOBAL|LOCAL|NODELETE|NOLOAD|DEFAULT|NEXT)
dlfcn.h                  | calls  | dlopen|dlsym|dlclose|dlerror|dladdr
malloc.h                 | names  | M_(?:TRIM_THRESHOLD|MMAP_THRESHOLD|ARENA_MAX)
malloc.h                 | calls  | malloc_trim|mallinfo2?|malloc_usable_size|mallopt
sys/prctl.h              | names  | PR_SET_[A-Z_]+|PR_GET_[A-Z_]+
sys/prctl.h              | calls  | prctl
sched.h                  | names  | cpu_set_t
sched.h                  | calls  | sched_setaffinity|sched_getaffinity|sched_yield
sys/random.h             | calls  | getrandom|getentropy
sys/types.h unistd.h signal.h csignal sys/wait.h fcntl.h | names | pid_t
sys/types.h sys/stat.h fcntl.h | names | mode_t
sys/types.h unistd.h sys/stat.h fcntl.h sys/mman.h cstdio stdio.h | names | off_t
sys/types.h unistd.h sys/stat.h signal.h csignal pwd.h grp.h | names | [ug]id_t
sys/types.h unistd.h cstdio stdio.h sys/socket.h sys/uio.h sys/xattr.h | names | ssize_t
sys/types.h sys/stat.h dirent.h | names | ino_t|dev_t|nlink_t|blkcnt_t|blksize_t
EOF
)

if (($#)); then
  files=()
  for f in "$@"; do files+=("$(realpath "$f")"); done
  cd "$(dirname "$0")/.."
else
  cd "$(dirname "$0")/.."
  mapfile -t files < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
fi

# A copy of each file (named by its path, "/" written as "%") with its
# comments, string and character literals blanked and its #include lines
# dropped, so only code is searched.
plain=$(mktemp -d)
trap 'rm -rf "$plain"' EXIT
perl -0777 -ne '
  s{//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'\''(?:\\.|[^'\''\\\n])+'\''}{ $& =~ s/[^\n]/ /gr }gse;
  s{^[ \t]*#[ \t]*include[^\n]*}{}gm;
  (my $out = $ARGV) =~ s{/}{%}g;
  open(my $fh, ">", "'"$plain"'/$out") or die "$out: $!"; print $fh $_;' "${files[@]}"

while IFS='|' read -r headers kind names; do
  read -ra headers <<<"$headers"; kind=${kind// /}; names=${names# }
  case $kind in
    names)  use="(?<![\w.>:])(?:$names)\b" ;;
    calls)  use="((?<![\w>])(?:std)?::|(?<![\w.>:~])(?:(?<=return )|(?<![\w*&] )))\b(?:$names)\s*\(" ;;
    qcalls) use="(?<![\w>])(?:std)?::\s*(?:$names)\s*\(" ;;
  esac
  have="^[ \t]*#[ \t]*include[ \t]*<($(IFS='|'; echo "${headers[*]//./\\.}"))>"
  while IFS= read -r copy; do
    f=${copy//%//}
    grep -qE "$have" "$f" && continue
    used=$(grep -ohP "$use" "$plain/$copy" | grep -oP "(?:$names)(?=\s*\(?\s*$)" | sort -u | tr '\n' ' ' || true)
    echo "$f: <${headers[0]}> for ${used% }"
  done < <(cd "$plain" && grep -lP "$use" -- *)
done <<<"$table" | sort | awk -F' for ' '$1 == last { line = line " " $2; next }
  { if (line != "") print line; last = $1; line = $0 } END { if (line != "") print line }' >"$plain/.missing"
cat "$plain/.missing"
[ ! -s "$plain/.missing" ]
