// bench_diskcopy: a 640 MB volume nearly filled by one file, so that almost
// the whole disk is copied, from a drive of the SCSI target into an image
// and back onto another drive, against a plain file copy of the same bytes
// in the same 32 KB pieces.
//   bench_diskcopy [--mb N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchkit.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odmglue.h"
#include "scsitarget.h"

namespace {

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
  const int32_t sectors = (int32_t)((int64_t)mb * 1024 * 1024 / 2048);
  TScsiTarget target;
  if (!target.AddUnit('E', e, 2048, sectors) || !target.AddUnit('F', f, 2048, sectors)) return 2;
  AddOdDrive('E');
  AddOdDrive('F');
  SetOdDrivePort(target);
  // A volume made on the drive, nearly filled by one file: the copies
  // then take almost every sector.
  try {
    FormatOdVolume("E:\\", false, false, 0x0102);
    CreateOdVolume("E:\\", "BENCH", "", false, 90, "2030-01-01");
    const uint32_t blocks = (uint32_t)(sectors - 513 - 200);
    OdFileHandle big = OdFileCreate("E:\\BENCH\\BIG.DAT", blocks, 2048, 2048, nullptr, false, 1);
    if (big == kNoOdFile) throw std::runtime_error("cannot create the file");
    std::vector<uint8_t> data(64 * 2048);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 31 + 7);
    for (uint32_t b = 1; b <= blocks; b += 64) OdFileWrite(big, data.data(), (int32_t)b, (int32_t)std::min<uint32_t>(64, blocks - b + 1));
    OdFileClose(big);
    CloseOdUnits();
  } catch (const std::exception& x) {
    printf("cannot make the volume: %s\n", x.what());
    return 2;
  }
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
