// bench_diskcopy: a 640 MB volume whose used region reaches the top (so
// the whole disk is copied) from a drive of the SCSI target into an image
// and back onto another drive, against a plain file copy of the same bytes
// in the same 32 KB pieces.
//   bench_diskcopy [--mb N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../tools/opticaldisk/volume/tests/odtestvolume.h"
#include "benchkit.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odmglue.h"
#include "scsitarget.h"

namespace {

bool WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size(); at += 1 << 20) {
    DWORD piece = (DWORD)std::min<size_t>(1 << 20, bytes.size() - at), done = 0;
    ok = WriteFile(f, bytes.data() + at, piece, &done, nullptr) && done == piece;
  }
  CloseHandle(f);
  return ok;
}

// A plain copy of a file's bytes in pieces of the size.
double PlainCopy(const std::string& from, const std::string& to, DWORD size) {
  LARGE_INTEGER start = Now();
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::vector<uint8_t> buffer(size);
  DWORD got = 0, done = 0;
  while (ReadFile(in, buffer.data(), size, &got, nullptr) && got) WriteFile(out, buffer.data(), got, &done, nullptr);
  CloseHandle(in);
  CloseHandle(out);
  return Seconds(start, Now());
}

}  // namespace

int main(int argc, char** argv) {
  int mb = 640;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--mb")) mb = atoi(argv[++i]);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string e = std::string(temp) + "bench_dc_e.raw", f = std::string(temp) + "bench_dc_f.raw",
                    image = std::string(temp) + "bench_dc.img", plain = std::string(temp) + "bench_dc_plain.raw";
  TTestVolume volume;
  volume.n = (int32_t)((int64_t)mb * 1024 * 1024 / 2048) - 1;
  volume.Build();
  // The free space ends short of the partition's end: the whole disk is used.
  OdPut32(volume.Block(8) + 40, (1u << 30) | (uint32_t)(volume.PartitionLength() - 30) * 2048u);
  OdCompleteTag(volume.Block(8));
  for (int32_t s = 300; s < volume.n - 300; ++s) memset(volume.Sector(s), (uint8_t)s, 64);
  const int32_t sectors = volume.n + 1;
  if (!WriteRaw(e, volume.disk)) {
    printf("cannot write %s\n", e.c_str());
    return 2;
  }
  volume.disk.clear();
  volume.disk.shrink_to_fit();
  TScsiTarget target;
  if (!target.AddUnit('E', e, 2048, sectors) || !target.AddUnit('F', f, 2048, sectors)) return 2;
  AddOdDrive('E');
  AddOdDrive('F');
  SetOdDrivePort(target);
  PlainCopy(e, plain, 1 << 20);  // into the cache
  printf("volume: %d MB, sectors of 2048 bytes\n", mb);
  std::vector<double> plainTimes, toImage, toDisk;
  int status = 0;
  for (int round = 0; round < 3; ++round) {
    plainTimes.push_back(PlainCopy(e, plain, 32768));
    try {
      PhaseBegin("disk-to-image");
      LARGE_INTEGER start = Now();
      DiskToImage("E:\\", image, target);
      toImage.push_back(Seconds(start, Now()));
      PhaseEnd("disk-to-image", mb, "MB");
      PhaseBegin("image-to-disk");
      start = Now();
      ImageToDisk(image, "F:\\", target);
      toDisk.push_back(Seconds(start, Now()));
      PhaseEnd("image-to-disk", mb, "MB");
    } catch (const std::exception& x) {
      printf("copy failed: %s\n", x.what());
      status = 1;
      break;
    }
    CloseOdUnits();
  }
  if (!status) {
    const double p = Median(plainTimes), a = Median(toImage), b = Median(toDisk);
    printf("plain copy %.3f s; disk to image %.3f s, ratio %.2f; image to disk %.3f s, ratio %.2f (goal >= 0.5)\n", p,
           a, p / a, b, p / b);
  }
  CloseOdUnits();
  for (const std::string* path : {&e, &f, &image, &plain}) DeleteFileA(path->c_str());
  return status;
}
