// Client data set files beside their floors. N customers (ID, LAST_NAME, FIRST_NAME, CITY, about
// 26 bytes of values per row, as the host's samples), indexed BY_NAME (LAST_NAME;FIRST_NAME,
// case-insensitive on LAST_NAME, current) and BY_ID (unique), are saved once per N to a file
// in a private temporary folder.
//
// - ClientLoad/N: LoadFromFile of that file into a fresh data set. Its floor FileReadFloor/N
//   reads the same file's bytes into one buffer and checks every section's checksum, as any
//   reader must, with the same CRC routine as the load (libdeflate's, at memory speed). ClientLoad
//   also reports the load's peak memory (the rise of the process's peak resident memory over one
//   load) against the loaded data set's steady size (the heap bytes it holds): peak_ratio is peak /
//   steady.
// - ClientSave/N: SaveToFile of the data set. Its floor FileWriteFloor/N writes the same bytes
//   with the same care: a fresh temporary file, flushed to disk, renamed over the target, the
//   folder flushed.
#include "support/TempFolder.h"
#include <quorvel/clientdata/ClientDataSet.h>

#include <benchmark/benchmark.h>

#include <libdeflate.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A private folder for the benchmark's files, removed at exit.
qvtest::TTempFolder& Folder() {
  static qvtest::TTempFolder folder;
  return folder;
}

// A name of Letters letters from Random, capitalised.
std::string Name(std::mt19937_64& Random, int Letters) {
  std::string name;
  for (int i = 0; i < Letters; ++i)
    name += static_cast<char>((i == 0 ? 'A' : 'a') + Random() % 26);
  return name;
}

struct TFileCorpus {
  std::string File;                             // the saved data set
  std::unique_ptr<cds::TClientDataSet> DataSet; // its records, open
  std::vector<uint8_t> Bytes;                   // the file's bytes
};

TFileCorpus& FileCorpusFor(size_t N) {
  static std::map<size_t, std::unique_ptr<TFileCorpus>> corpora;
  std::unique_ptr<TFileCorpus>& slot = corpora[N];
  if (slot)
    return *slot;
  slot = std::make_unique<TFileCorpus>();
  TFileCorpus& c = *slot;
  std::mt19937_64 random(N);
  c.DataSet = std::make_unique<cds::TClientDataSet>(nullptr);
  cds::TClientDataSet& set = *c.DataSet;
  set.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  set.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
  set.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
  set.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
  set.CreateDataSet();
  db::TField& id = set.Fields(0);
  db::TField& last = set.Fields(1);
  db::TField& first = set.Fields(2);
  db::TField& city = set.Fields(3);
  for (size_t i = 0; i < N; ++i) {
    set.Append();
    id.SetValue(rtl::Variant(static_cast<int32_t>(i + 1)));
    last.SetValue(rtl::Variant(Name(random, 6 + static_cast<int>(random() % 5))));
    first.SetValue(rtl::Variant(Name(random, 4 + static_cast<int>(random() % 4))));
    city.SetValue(rtl::Variant(Name(random, 5 + static_cast<int>(random() % 4))));
    set.Post();
  }
  // Indexes built once over all records, not maintained through N posts.
  set.AddIndex("BY_NAME", "LAST_NAME;FIRST_NAME", {}, {}, "LAST_NAME");
  set.AddIndex("BY_ID", "ID", {db::TIndexOption::ixUnique});
  set.SetIndexName("BY_NAME");
  c.File = (Folder().Path() / ("customers-" + std::to_string(N) + ".cds")).string();
  set.SaveToFile(c.File);
  std::ifstream in(c.File, std::ios::binary);
  c.Bytes.assign(std::istreambuf_iterator<char>(in), {});
  return c;
}

// The value of a "Vm...:" line of /proc/self/status in bytes, or -1.
long long StatusBytes(const char* Key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(Key);
  while (std::getline(status, line))
    if (line.compare(0, keyLength, Key) == 0)
      return std::stoll(line.substr(keyLength)) * 1024;
  return -1;
}

// Measures one load: its peak resident memory above what the process held before, against
// the heap bytes the loaded data set holds (MemoryUsage). False when the kernel cannot reset
// the peak.
bool MeasureLoad(const std::string& File, double& Peak, double& Steady) {
  malloc_trim(0);
  const long long before = StatusBytes("VmRSS:");
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    if (!reset.flush())
      return false;
  }
  cds::TClientDataSet set(nullptr);
  set.LoadFromFile(File);
  const long long peak = StatusBytes("VmHWM:");
  if (before < 0 || peak < 0)
    return false;
  Peak = static_cast<double>(peak - before);
  Steady = static_cast<double>(set.MemoryUsage());
  return true;
}

void ClientLoad(benchmark::State& State) {
  const TFileCorpus& c = FileCorpusFor(static_cast<size_t>(State.range(0)));
  double peak = 0, steady = 0;
  const bool measured = MeasureLoad(c.File, peak, steady);
  for (auto _ : State) {
    auto set = std::make_unique<cds::TClientDataSet>(nullptr);
    set->LoadFromFile(c.File);
    benchmark::DoNotOptimize(set->RecordCount());
    State.PauseTiming();
    set.reset();
    State.ResumeTiming();
  }
  State.counters["file_bytes"] = static_cast<double>(c.Bytes.size());
  if (measured) {
    State.counters["peak_MiB"] = peak / (1 << 20);
    State.counters["steady_MiB"] = steady / (1 << 20);
    State.counters["peak_ratio"] = steady > 0 ? peak / steady : 0;
  }
}

void FileReadFloor(benchmark::State& State) {
  const TFileCorpus& c = FileCorpusFor(static_cast<size_t>(State.range(0)));
  std::vector<uint8_t> buffer(c.Bytes.size());
  size_t sections = 0;
  for (auto _ : State) {
    const int fd = ::open(c.File.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (n <= 0)
        break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Every section's check: kind, length and payload, then the stored CRC.
    for (size_t pos = 12; pos + 5 <= got;) {
      uint32_t length;
      std::memcpy(&length, buffer.data() + pos + 1, 4);
      const uint32_t crc = libdeflate_crc32(0, buffer.data() + pos, 5 + size_t{length});
      uint32_t stored;
      std::memcpy(&stored, buffer.data() + pos + 5 + length, 4);
      sections += stored == crc;
      pos += 5 + size_t{length} + 4;
    }
  }
  benchmark::DoNotOptimize(sections);
  State.counters["file_bytes"] = static_cast<double>(c.Bytes.size());
}

void ClientSave(benchmark::State& State) {
  const TFileCorpus& c = FileCorpusFor(static_cast<size_t>(State.range(0)));
  const std::string target = (Folder().Path() / "saved.cds").string();
  for (auto _ : State)
    c.DataSet->SaveToFile(target);
  State.counters["file_bytes"] = static_cast<double>(c.Bytes.size());
}

void FileWriteFloor(benchmark::State& State) {
  const TFileCorpus& c = FileCorpusFor(static_cast<size_t>(State.range(0)));
  const std::string target = (Folder().Path() / "written.cds").string();
  const std::string folder = Folder().Path().string();
  for (auto _ : State) {
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    size_t put = 0;
    while (put < c.Bytes.size()) {
      const ssize_t n = ::write(fd, c.Bytes.data() + put, c.Bytes.size() - put);
      if (n <= 0)
        break;
      put += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), target.c_str());
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  State.counters["file_bytes"] = static_cast<double>(c.Bytes.size());
}

BENCHMARK(FileReadFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientLoad)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FileWriteFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientSave)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
