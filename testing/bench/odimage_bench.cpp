// bench_odimage: a 640 MB optical disk image read through the image unit's
// ReadSectors in 64 KB and in 2 KB requests, against plain ReadFile of the
// same bytes in the same sizes.
//   bench_odimage [--mb N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "benchkit.h"
#include "odimagefile.h"
#include "scsifile.h"

namespace {

const int32_t kSector = 2048;

// Plain reads of the sector data in requests of the size; a byte sum.
double PlainRead(const std::string& path, int64_t bytes, DWORD size, uint32_t& sum) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<uint8_t> buffer(size);
  LARGE_INTEGER at;
  at.QuadPart = kOdImageDataOffset;
  SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  sum = 0;
  LARGE_INTEGER start = Now();
  for (int64_t done = 0; done < bytes; done += size) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), size, &got, nullptr) || got != size) break;
    sum += buffer[0] + buffer[size - 1];
  }
  double seconds = Seconds(start, Now());
  CloseHandle(file);
  return seconds;
}

double UnitRead(const std::string& path, int64_t bytes, int32_t size, uint32_t& sum) {
  SCSIFileObj image;
  if (!image.OpenUnit(path)) return -1;
  sum = 0;
  LARGE_INTEGER start = Now();
  int32_t sector = 0;
  for (int64_t done = 0; done < bytes; done += size, sector += size / kSector) {
    int32_t count = size, status = -1;
    void* buffer = nullptr;
    image.ReadSectors(sector, count, status, buffer);
    if (status != 0 || !buffer) return -1;
    sum += ((uint8_t*)buffer)[0] + ((uint8_t*)buffer)[size - 1];
    free(buffer);
  }
  return Seconds(start, Now());
}

}  // namespace

int main(int argc, char** argv) {
  int mb = 640;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--mb")) mb = atoi(argv[++i]);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "bench_odimage.img";
  const int32_t sectors = (int32_t)((int64_t)mb * 1024 * 1024 / kSector);
  const int64_t bytes = (int64_t)sectors * kSector;
  if (!WriteImage(path, sectors)) {
    printf("cannot write %s\n", path.c_str());
    return 2;
  }
  uint32_t sum = 0;
  PlainRead(path, bytes, 1 << 20, sum);  // into the cache
  printf("image: %d MB, sectors of %d bytes\n", mb, kSector);
  int status = 0;
  for (int32_t size : {65536, 2048}) {
    const int rounds = 3;
    std::vector<double> plain, unit;
    uint32_t plainSum = 0, unitSum = 0;
    char phase[40];
    for (int round = 0; round < rounds; ++round) {
      plain.push_back(PlainRead(path, bytes, (DWORD)size, plainSum));
      snprintf(phase, sizeof phase, "read-%d", size);
      PhaseBegin(phase);
      unit.push_back(UnitRead(path, bytes, size, unitSum));
      PhaseEnd(phase, (double)bytes / (1 << 20), "MB");
    }
    double p = Median(plain), u = Median(unit);
    if (u <= 0 || plainSum != unitSum) {
      printf("%6d-byte requests: the unit's reads failed or differ\n", size);
      status = 1;
      continue;
    }
    printf("%6d-byte requests: ReadFile %.3f s (%.0f MB/s), ReadSectors %.3f s (%.0f MB/s), ratio %.2f%s\n", size, p,
           mb / p, u, mb / u, p / u, size == 65536 ? " (goal >= 0.8)" : "");
  }
  DeleteFileA(path.c_str());
  return status;
}
