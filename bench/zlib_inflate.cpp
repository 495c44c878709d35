// kestrel-zlib-inflate: the raw-engine baseline of the unpack benchmark. A
// plain zlib inflate loop (RFC 1950, 15-bit window, 64 KiB pieces) from IN to
// OUT with read(2)/write(2) and nothing else; with --sync the output is made
// durable (fsync) before it is renamed over OUT, and the folder synced, as
// the viewer does.
// Prints "time_s=<seconds> maxrss_kb=<peak>" on standard output.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr size_t kPiece = 64 * 1024;

bool writeAll(int aFd, const unsigned char* aData, size_t aSize) {
  while (aSize > 0) {
    const ssize_t n = write(aFd, aData, aSize);
    if (n <= 0) return false;
    aData += n;
    aSize -= size_t(n);
  }
  return true;
}

int fail(const char* aWhat) {
  std::fprintf(stderr, "kestrel-zlib-inflate: %s\n", aWhat);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kestrel-zlib-inflate IN OUT [--sync]\n");
    return 1;
  }
  const bool sync = argc > 3 && std::strcmp(argv[3], "--sync") == 0;
  const std::string out = argv[2];
  const std::string temp = sync ? out + ".inflating" : out;
  const auto start = std::chrono::steady_clock::now();

  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return fail("cannot open the input");
  const int dest = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (dest < 0) return fail("cannot create the output");
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK) return fail("inflateInit2");
  static unsigned char inBuf[kPiece], outBuf[kPiece];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const ssize_t got = read(in, inBuf, kPiece);
    if (got <= 0) return fail("input ends early");
    zs.next_in = inBuf;
    zs.avail_in = uInt(got);
    do {
      zs.next_out = outBuf;
      zs.avail_out = uInt(kPiece);
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
        return fail("damaged stream");
      if (!writeAll(dest, outBuf, kPiece - zs.avail_out)) return fail("write failed");
    } while (zs.avail_out == 0 && rc != Z_STREAM_END);
  }
  inflateEnd(&zs);
  if (sync && fsync(dest) != 0) return fail("fsync failed");
  close(dest);
  close(in);
  if (sync) {
    if (rename(temp.c_str(), out.c_str()) != 0) return fail("rename failed");
    const std::string folder = out.find('/') == std::string::npos ? "." : out.substr(0, out.rfind('/') + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("time_s=%.6f maxrss_kb=%ld\n", seconds, usage.ru_maxrss);
  return 0;
}
