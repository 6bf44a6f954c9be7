// A failing disk for the end-to-end tests: a FUSE file system that serves,
// for each folder NAME of CASES, one file, NAME/USER.BBS, whose bytes are
// those of CASES/NAME/fixture and whose reads fail with EIO from byte
// CASES/NAME/fail_at on, as a bad sector does.
//
//	faultfs CASES MOUNTPOINT
//
// A read that spans FAIL_AT delivers the bytes before it; one that starts at
// or past it gets EIO; one that starts at or past the end of the file gets
// nothing, whatever FAIL_AT is. Every read answered is noted in
// CASES/NAME/reads.log (its offset, its size, and what it was given), so
// that a case that fails shows whether the program was given the error.
// The file may be opened for writing, as the board's file is, but any write
// or truncation is refused and noted in CASES/NAME/disk.log. One mount
// serves every case, so that a busy machine starts one file system, not one
// a case.
//
// Runs in the foreground, one request at a time, with direct_io, so that
// every read(2) of the program under test comes here with its own offset
// and size, however that program buffers. Exits 3 when the mount is
// refused, so that a test can tell a machine that allows none from a disk
// that does not work. Built on the machine that runs the tests, with
// libfuse3.
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char NAME[] = "USER.BBS";

struct Disk {
	char name[32];
	int fd;
	off_t size;
	off_t fail_at;
};

Disk *disks;
int disk_count;
const char *cases;
std::time_t mounted_at;

// Appends line to the log named, in the disk's case folder.
void note(const Disk *d, const char *log, const char *line)
{
	char path[4096];
	std::snprintf(path, sizeof path, "%s/%s/%s", cases, d->name, log);
	FILE *f = std::fopen(path, "a");
	if (f != nullptr) {
		std::fputs(line, f);
		std::fclose(f);
	}
}

// The case folder a path names ("/NAME"), or nullptr.
const Disk *folder(const char *path, std::size_t len)
{
	for (int i = 0; i < disk_count; i++)
		if (std::strlen(disks[i].name) == len &&
		    std::strncmp(disks[i].name, path, len) == 0)
			return &disks[i];
	return nullptr;
}

// The disk whose file a path names ("/NAME/USER.BBS"), or nullptr.
const Disk *disk(const char *path)
{
	const char *slash = std::strchr(path + 1, '/');
	if (path[0] != '/' || slash == nullptr || std::strcmp(slash + 1, NAME) != 0)
		return nullptr;
	return folder(path + 1, static_cast<std::size_t>(slash - path - 1));
}

int do_getattr(const char *path, struct stat *st, fuse_file_info *)
{
	std::memset(st, 0, sizeof *st);
	st->st_nlink = 1;
	st->st_uid = getuid();
	st->st_gid = getgid();
	st->st_atime = st->st_mtime = st->st_ctime = mounted_at;
	if (std::strcmp(path, "/") == 0 || folder(path + 1, std::strlen(path + 1)) != nullptr) {
		st->st_mode = S_IFDIR | 0755;
		return 0;
	}
	const Disk *d = disk(path);
	if (d == nullptr)
		return -ENOENT;
	st->st_mode = S_IFREG | 0644;
	st->st_size = d->size;
	return 0;
}

int do_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
	       fuse_readdir_flags)
{
	fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
	fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
	if (std::strcmp(path, "/") == 0) {
		for (int i = 0; i < disk_count; i++)
			fill(buf, disks[i].name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
		return 0;
	}
	if (folder(path + 1, std::strlen(path + 1)) == nullptr)
		return -ENOENT;
	fill(buf, NAME, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
	return 0;
}

int do_open(const char *path, fuse_file_info *fi)
{
	const Disk *d = disk(path);
	if (d == nullptr)
		return -ENOENT;
	if (fi->flags & O_TRUNC) {
		note(d, "disk.log", "open with O_TRUNC\n");
		return -EROFS;
	}
	fi->direct_io = 1;
	return 0;
}

int do_read(const char *path, char *buf, std::size_t size, off_t at, fuse_file_info *)
{
	const Disk *d = disk(path);
	if (d == nullptr)
		return -ENOENT;
	long n;
	if (at >= d->size) {
		n = 0;
	} else if (at >= d->fail_at) {
		n = -EIO;
	} else {
		off_t end = at + static_cast<off_t>(size);
		if (end > d->fail_at)
			end = d->fail_at;
		if (end > d->size)
			end = d->size;
		n = pread(d->fd, buf, static_cast<std::size_t>(end - at), at);
		if (n < 0)
			n = -errno;
	}
	char line[128];
	if (n == -EIO)
		std::snprintf(line, sizeof line, "read of %zu at %jd: EIO\n", size,
			      static_cast<intmax_t>(at));
	else
		std::snprintf(line, sizeof line, "read of %zu at %jd: %ld bytes\n", size,
			      static_cast<intmax_t>(at), n);
	note(d, "reads.log", line);
	return static_cast<int>(n);
}

int do_write(const char *path, const char *, std::size_t size, off_t at, fuse_file_info *)
{
	const Disk *d = disk(path);
	if (d == nullptr)
		return -ENOENT;
	char line[128];
	std::snprintf(line, sizeof line, "write of %zu bytes at %jd\n", size,
		      static_cast<intmax_t>(at));
	note(d, "disk.log", line);
	return -EROFS;
}

int do_truncate(const char *path, off_t length, fuse_file_info *)
{
	const Disk *d = disk(path);
	if (d == nullptr)
		return -ENOENT;
	char line[64];
	std::snprintf(line, sizeof line, "truncate to %jd\n", static_cast<intmax_t>(length));
	note(d, "disk.log", line);
	return -EROFS;
}

// Every folder of CASES that holds a fixture, and the byte its reads fail from.
bool lay_out()
{
	DIR *dir = opendir(cases);
	if (dir == nullptr)
		return false;
	int room = 0;
	while (dirent *e = readdir(dir)) {
		char path[4096];
		std::snprintf(path, sizeof path, "%s/%s/fixture", cases, e->d_name);
		int fd = open(path, O_RDONLY);
		if (fd < 0 || std::strlen(e->d_name) >= sizeof disks->name)
			continue;
		std::snprintf(path, sizeof path, "%s/%s/fail_at", cases, e->d_name);
		FILE *f = std::fopen(path, "r");
		intmax_t fail_at;
		struct stat st;
		if (f == nullptr || std::fscanf(f, "%jd", &fail_at) != 1 || fstat(fd, &st) != 0)
			return false;
		std::fclose(f);
		if (disk_count == room) {
			room = room == 0 ? 64 : room * 2;
			disks = static_cast<Disk *>(std::realloc(disks, room * sizeof *disks));
			if (disks == nullptr)
				return false;
		}
		Disk *d = &disks[disk_count++];
		std::snprintf(d->name, sizeof d->name, "%s", e->d_name);
		d->fd = fd;
		d->size = st.st_size;
		d->fail_at = static_cast<off_t>(fail_at);
	}
	closedir(dir);
	return true;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fputs("usage: faultfs CASES MOUNTPOINT\n", stderr);
		return 2;
	}
	cases = argv[1];
	mounted_at = std::time(nullptr);
	if (!lay_out()) {
		std::fprintf(stderr, "faultfs: cannot read the cases in %s\n", cases);
		return 1;
	}
	fuse_operations ops{};
	ops.getattr = do_getattr;
	ops.truncate = do_truncate;
	ops.open = do_open;
	ops.read = do_read;
	ops.write = do_write;
	ops.readdir = do_readdir;

	char prog[] = "faultfs", opt[] = "-o", fsname[] = "fsname=faultfs";
	char *fuse_argv[] = {prog, opt, fsname, nullptr};
	fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
	fuse *fs = fuse_new(&args, &ops, sizeof ops, nullptr);
	if (fs == nullptr)
		return 1;
	if (fuse_mount(fs, argv[2]) != 0) {
		fuse_destroy(fs);
		return 3;
	}
	fuse_set_signal_handlers(fuse_get_session(fs));
	int status = fuse_loop(fs);
	fuse_remove_signal_handlers(fuse_get_session(fs));
	fuse_unmount(fs);
	fuse_destroy(fs);
	return status == 0 ? 0 : 1;
}
