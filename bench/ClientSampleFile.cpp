// qv_client_file: the client data set file of the host's whole-process benchmark
// (bench/ClientSearch.sh), and its floor.
//
//   qv_client_file make FILE N   writes N customers in the shape of the host's samples
//                                (CUSTOMERS: ID, LAST_NAME, FIRST_NAME, CITY; index BY_NAME on
//                                LAST_NAME;FIRST_NAME, case-insensitive on LAST_NAME, current),
//                                customer N/2 + 1 being "Nowak, Piotr (Kraków)"
//   qv_client_file check FILE    reads FILE's bytes and checks every section's checksum, as any
//                                reader must (with the load's CRC routine, libdeflate's): the
//                                floor of a process that loads the file
#include <quorvel/clientdata/ClientDataSet.h>

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Name(std::mt19937_64& Random, int Letters) {
  std::string name;
  for (int i = 0; i < Letters; ++i)
    name += static_cast<char>((i == 0 ? 'A' : 'a') + Random() % 26);
  return name;
}

int Make(const std::string& File, long Count) {
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  set.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
  set.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
  set.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
  set.CreateDataSet();
  std::mt19937_64 random(static_cast<uint64_t>(Count));
  for (long i = 0; i < Count; ++i) {
    const bool known = i == Count / 2;
    set.Append();
    set.Fields(0).SetValue(rtl::Variant(static_cast<int32_t>(i + 1)));
    set.Fields(1).SetValue(
        rtl::Variant(known ? std::string("Nowak") : Name(random, 6 + random() % 5)));
    set.Fields(2).SetValue(
        rtl::Variant(known ? std::string("Piotr") : Name(random, 4 + random() % 4)));
    set.Fields(3).SetValue(
        rtl::Variant(known ? std::string("Kraków") : Name(random, 5 + random() % 4)));
    set.Post();
  }
  set.AddIndex("BY_NAME", "LAST_NAME;FIRST_NAME", {}, {}, "LAST_NAME");
  set.SetIndexName("BY_NAME");
  set.SaveToFile(File);
  return 0;
}

int Check(const std::string& File) {
  // Read as a fast reader would: one buffer of the file's size, filled by read().
  const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0)
    return 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0)
      return 1;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  size_t pos = 12, sections = 0;
  while (pos + 5 <= bytes.size()) {
    uint32_t length, stored;
    std::memcpy(&length, bytes.data() + pos + 1, 4);
    if (bytes.size() - pos < size_t{length} + 9)
      return 1;
    std::memcpy(&stored, bytes.data() + pos + 5 + length, 4);
    if (libdeflate_crc32(0, bytes.data() + pos, 5 + size_t{length}) != stored)
      return 1;
    pos += size_t{length} + 9;
    ++sections;
  }
  std::printf("%zu sections, %zu bytes checked\n", sections, bytes.size());
  return pos == bytes.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "make")
      return Make(argv[2], std::stol(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "check")
      return Check(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv_client_file: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: qv_client_file make FILE N | check FILE\n");
  return 2;
}
