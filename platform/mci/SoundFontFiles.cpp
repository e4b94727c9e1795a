// The SoundFont files kept open for the synthesizer, and the readers FluidSynth reads them with:
// small reads (the presets' and instruments' tables, a few bytes each) from a buffer, samples
// straight into FluidSynth's memory, with pread on a descriptor of its own for each reader. Also
// the parts of a kept file cut to a few presets, read as files of their own.
#include "SoundFontFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

unsigned Little16(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
}

unsigned Little32(const char* bytes) { return Little16(bytes) | Little16(bytes + 2) << 16; }

namespace {

// A part of a kept file: a descriptor of its own on that file, so that its samples come from the
// file it was cut from whatever becomes of the kept one, and its tables.
struct Part {
  int fd = -1;
  SoundFontPart cut;
  Part() = default;
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;
  ~Part() {
    if (fd >= 0) ::close(fd);
  }
};

// What a reader opens: a descriptor of its own, and the part it reads, if any.
struct Opened {
  int fd = -1;
  std::shared_ptr<const Part> part;
};

// What a part is opened by: the path it was cut from and this. Files are looked up by their own
// path first, so a file that happens to be named so is still read as itself once kept.
constexpr const char* kPartSuffix = " (part)";

// The kept files, by path. The audio driver's thread opens readers while the sequencer's caller
// may be loading another SoundFont, hence the lock.
class KeptFiles {
 public:
  bool Keep(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat kept = {};
    fstat(fd, &kept);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (File& file : m_files)
      if (file.path == path) {
        ::close(file.fd);
        file.fd = fd;
        file.kept = kept;
        return true;
      }
    m_files.push_back({path, fd, kept, nullptr});
    return true;
  }
  // Whether `path` names another file now than the one kept for it, or that file has been written
  // since it was kept. False when nothing is there now, or nothing is kept for it.
  bool Changed(const std::string& path) {
    struct stat now = {};
    if (::stat(path.c_str(), &now) != 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const File& file : m_files)
      if (file.path == path)
        return now.st_dev != file.kept.st_dev || now.st_ino != file.kept.st_ino || now.st_size != file.kept.st_size ||
               now.st_mtim.tv_sec != file.kept.st_mtim.tv_sec || now.st_mtim.tv_nsec != file.kept.st_mtim.tv_nsec;
    return false;
  }
  // Cuts the kept file of `path` to the presets of `keys`; the name the part opens by, or "".
  std::string KeepPart(const std::string& path, const std::vector<int>& keys) {
    auto part = std::make_shared<Part>();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const File& file : m_files)
        if (file.path == path) part->fd = fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    }
    if (part->fd < 0 || !CutSoundFont(part->fd, keys, &part->cut)) return "";
    std::lock_guard<std::mutex> lock(m_mutex);
    for (File& file : m_files)
      if (file.path == path) {
        file.part = std::move(part);
        return path + kPartSuffix;
      }
    return "";
  }
  void Release(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto file = m_files.begin(); file != m_files.end(); ++file)
      if (file->path == path) {
        ::close(file->fd);
        m_files.erase(file);
        return;
      }
  }
  // A descriptor of the reader's own: of the kept file, of a part's file, else of the file as named.
  Opened OpenReader(const char* path) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const File& file : m_files)
        if (file.path == path) return {fcntl(file.fd, F_DUPFD_CLOEXEC, 0), nullptr};
      for (const File& file : m_files)
        if (file.part && file.path + kPartSuffix == path) return {fcntl(file.part->fd, F_DUPFD_CLOEXEC, 0), file.part};
    }
    return {::open(path, O_RDONLY | O_CLOEXEC), nullptr};
  }

 private:
  struct File {
    std::string path;
    int fd;
    struct stat kept;                  // the file as it was kept: which one, its size and its time
    std::shared_ptr<const Part> part;  // the part last cut from it, while FluidSynth may read it
  };
  std::mutex m_mutex;
  std::vector<File> m_files;
};

// Never destroyed: the audio driver's thread may still read through it while the program exits.
KeptFiles& Kept() {
  static KeptFiles& files = *new KeptFiles;
  return files;
}

// One reader: the file's length when it was opened, the position, and a window of the file that
// the small reads are served from.
struct Reader {
  static constexpr long long kWindow = 64 * 1024;
  int fd = -1;
  std::shared_ptr<const Part> part;
  long long size = 0;
  long long position = 0;
  long long windowStart = 0;
  long long windowLength = 0;
  std::unique_ptr<char[]> window{new char[kWindow]};
};

// Reads `count` bytes at `at`; false when the file ends before them.
bool ReadAt(int fd, char* to, long long count, long long at) {
  while (count > 0) {
    const ssize_t got = pread(fd, to, static_cast<size_t>(count), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    at += got;
    count -= got;
  }
  return true;
}

// Reads `count` bytes at `at` of what the reader reads: its file, or its part.
bool ReadFrom(const Reader& reader, char* to, long long count, long long at) {
  if (!reader.part) return ReadAt(reader.fd, to, count, at);
  const SoundFontPart& cut = reader.part->cut;
  if (at < cut.tablesAt) {
    const long long length = std::min(count, cut.tablesAt - at);
    if (!ReadAt(reader.fd, to, length, at)) return false;
    for (long long byte = std::max(at, 4LL); byte < std::min(at + length, 8LL); ++byte)
      to[byte - at] = static_cast<char>(cut.riffLength >> (8 * (byte - 4)) & 0xFF);
    to += length;
    at += length;
    count -= length;
  }
  if (count == 0) return true;
  const long long from = at - cut.tablesAt;
  if (from + count > static_cast<long long>(cut.tables.size())) return false;
  std::memcpy(to, cut.tables.data() + from, static_cast<size_t>(count));
  return true;
}

void Append16(std::vector<char>& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void Append32(std::vector<char>& out, unsigned value) {
  Append16(out, value & 0xFFFF);
  Append16(out, value >> 16);
}

// The preset data's sub-chunks, in the order they must come, and their record sizes.
constexpr const char* kTableIds[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
constexpr size_t kRecordSizes[] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
enum Table { kPresets, kPresetBags, kPresetMods, kPresetGens, kInstruments, kInstBags, kInstMods, kInstGens, kSamples };
constexpr unsigned kInstrumentGenerator = 41;  // a preset zone's instrument, by index
constexpr int kKitKey = 128 * 128;             // bank 128, program 0: General MIDI's drum kit
constexpr unsigned kSampleGenerator = 53;      // an instrument zone's sample, by index
constexpr size_t kSampleLinkAt = 42;           // a sample header's other side of a stereo pair, by index

// One table of the preset data: its records, each ending with the terminal record.
struct Records {
  const char* at = nullptr;
  size_t size = 0, count = 0;
  const char* operator[](size_t i) const { return at + i * size; }
};

// Copies a header table's records `from` (presets: 38 bytes, the bag index at 24; instruments: 22
// bytes, at 20) and zones, renumbering the bags, the generators and the modulators: zones whose
// generators and modulators come whole. `choose` gives the records to copy, in order; `renumber`
// may change a generator's amount (a preset's instrument). False when an index points outside.
template <typename Renumber>
bool CopyZones(const Records& headers, size_t bagAt, const Records& bags, const Records& gens, const Records& mods,
               const std::vector<size_t>& chosen, Renumber renumber, std::vector<char> out[4]) {
  std::vector<char>&headerOut = out[0], &bagOut = out[1], &modOut = out[2], &genOut = out[3];
  const auto bagOf = [&](size_t record) { return Little16(headers[record] + bagAt); };
  for (size_t record : chosen) {
    const unsigned firstBag = bagOf(record), endBag = bagOf(record + 1);
    if (firstBag > endBag || endBag >= bags.count) return false;
    headerOut.insert(headerOut.end(), headers[record], headers[record] + bagAt);
    Append16(headerOut, static_cast<unsigned>(bagOut.size() / 4));
    headerOut.insert(headerOut.end(), headers[record] + bagAt + 2, headers[record] + headers.size);
    for (unsigned bag = firstBag; bag < endBag; ++bag) {
      const unsigned firstGen = Little16(bags[bag]), endGen = Little16(bags[bag + 1]);
      const unsigned firstMod = Little16(bags[bag] + 2), endMod = Little16(bags[bag + 1] + 2);
      if (firstGen > endGen || endGen >= gens.count || firstMod > endMod || endMod >= mods.count) return false;
      Append16(bagOut, static_cast<unsigned>(genOut.size() / 4));
      Append16(bagOut, static_cast<unsigned>(modOut.size() / 10));
      for (unsigned gen = firstGen; gen < endGen; ++gen) {
        unsigned amount = Little16(gens[gen] + 2);
        if (!renumber(Little16(gens[gen]), &amount)) return false;
        genOut.insert(genOut.end(), gens[gen], gens[gen] + 2);
        Append16(genOut, amount);
      }
      modOut.insert(modOut.end(), mods[firstMod], mods[endMod]);
    }
  }
  // The terminal records: the header's with the bags' end, a bag with the generators' and the
  // modulators' end, and a generator and a modulator of zeros.
  const size_t last = headers.count - 1;
  headerOut.insert(headerOut.end(), headers[last], headers[last] + bagAt);
  Append16(headerOut, static_cast<unsigned>(bagOut.size() / 4));
  headerOut.insert(headerOut.end(), headers[last] + bagAt + 2, headers[last] + headers.size);
  Append16(bagOut, static_cast<unsigned>(genOut.size() / 4));
  Append16(bagOut, static_cast<unsigned>(modOut.size() / 10));
  genOut.insert(genOut.end(), 4, '\0');
  modOut.insert(modOut.end(), 10, '\0');
  return true;
}

}  // namespace

namespace {

// The preset data's nine tables of the SoundFont open at fd, read into `data`, and where its chunk
// starts. False when the file is no SoundFont whose last chunk is the preset data, or a table is not
// whole.
bool ReadPresetTables(int fd, std::vector<char>& data, Records tables[9], long long& tablesAt) {
  struct stat info = {};
  char header[12];
  if (fstat(fd, &info) != 0 || !ReadAt(fd, header, sizeof header, 0) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "sfbk", 4) != 0)
    return false;
  const long long end = 8 + static_cast<long long>(Little32(header + 4));
  if (end > info.st_size) return false;
  // The preset data must be the last chunk: the part's tables take its place.
  long long at = 12;
  tablesAt = -1;
  unsigned tablesSize = 0;
  while (at + 12 <= end) {
    char chunk[12];
    if (!ReadAt(fd, chunk, sizeof chunk, at)) return false;
    const unsigned size = Little32(chunk + 4);
    if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
      tablesAt = at;
      tablesSize = size;
    }
    at += 8 + static_cast<long long>(size) + (size & 1);
    // A chunk of odd length is padded to an even one, but some SoundFonts (SF3s among them) leave
    // the pad byte out; FluidSynth reads them so, and so do we when the chunk after comes at once.
    char next[4];
    if ((size & 1) && ReadAt(fd, next, sizeof next, at - 1) && std::memcmp(next, "LIST", 4) == 0) --at;
  }
  if (tablesAt < 0 || tablesAt + 8 + tablesSize + (tablesSize & 1) != end || tablesSize < 4) return false;
  data.resize(tablesSize - 4);
  if (!ReadAt(fd, data.data(), static_cast<long long>(data.size()), tablesAt + 12)) return false;
  size_t offset = 0;
  for (int table = 0; table < 9; ++table) {
    if (offset + 8 > data.size() || std::memcmp(data.data() + offset, kTableIds[table], 4) != 0) return false;
    const size_t size = Little32(data.data() + offset + 4);
    if (size > data.size() - offset - 8 || size % kRecordSizes[table] != 0 || size == 0) return false;
    tables[table] = {data.data() + offset + 8, kRecordSizes[table], size / kRecordSizes[table]};
    offset += 8 + size;
  }
  // Every header's zones within the bags, in order, as FluidSynth reads them.
  const auto ordered = [&](Table headers, size_t bagAt, Table bags) {
    for (size_t record = 0; record + 1 < tables[headers].count; ++record)
      if (Little16(tables[headers][record] + bagAt) > Little16(tables[headers][record + 1] + bagAt)) return false;
    return Little16(tables[headers][tables[headers].count - 1] + bagAt) < tables[bags].count;
  };
  return tables[kPresets].count >= 2 && tables[kInstruments].count >= 1 && ordered(kPresets, 24, kPresetBags) &&
         ordered(kInstruments, 20, kInstBags);
}

// The presets of `keys` (bank × 128 + program) in the file's order. Every channel starts on the
// piano, the percussion channel on the drum kit, and FluidSynth loads their samples as it loads the
// SoundFont: a piece that plays neither has them in `standIns`, to be presets of no zone, which sound
// nothing and load nothing (MuseScore General's piano takes 0.9 s to decode). FluidSynth stands them
// in for a preset the SoundFont lacks: then they come whole.
std::vector<size_t> ChoosePresets(const Records tables[9], const std::vector<int>& keys, std::vector<int>& standIns) {
  const auto keyOf = [&](size_t preset) {
    const unsigned program = Little16(tables[kPresets][preset] + 20), bank = Little16(tables[kPresets][preset] + 22);
    return program < 128 ? static_cast<int>(bank * 128 + program) : -1;
  };
  std::vector<int> wanted = keys;
  for (const int start : {0, kKitKey}) {
    if (std::binary_search(keys.begin(), keys.end(), start)) continue;
    bool lacking = false;
    for (const int key : keys)
      if ((key >= kKitKey) == (start == kKitKey)) {
        bool there = false;
        for (size_t preset = 0; preset + 1 < tables[kPresets].count && !there; ++preset) there = keyOf(preset) == key;
        lacking = lacking || !there;
      }
    (lacking ? wanted : standIns).push_back(start);
  }
  std::sort(wanted.begin(), wanted.end());
  std::vector<size_t> presets;
  for (size_t preset = 0; preset + 1 < tables[kPresets].count; ++preset)
    if (std::binary_search(wanted.begin(), wanted.end(), keyOf(preset))) presets.push_back(preset);
  return presets;
}

// The stand-ins go before the terminal record of the preset headers, and their zones end where they
// begin, at its bag.
void AddStandIns(std::vector<char>& headers, const std::vector<int>& standIns) {
  for (const int key : standIns) {
    std::vector<char> standIn(headers.end() - 38, headers.end());
    std::fill(standIn.begin(), standIn.begin() + 20, '\0');
    std::memcpy(standIn.data(), "Not played", 10);
    standIn[20] = static_cast<char>(key % 128);
    standIn[21] = '\0';
    standIn[22] = static_cast<char>(key / 128 & 0xFF);
    standIn[23] = static_cast<char>(key / 128 >> 8);
    headers.insert(headers.end() - 38, standIn.begin(), standIn.end());
  }
}

// The headers of the `samples` chosen, then the terminal one; `number` gives a sample's index in the
// part, by which a stereo sample names its other side.
void CopySampleHeaders(const Records& headers, const std::vector<size_t>& samples, const std::vector<unsigned>& number,
                       std::vector<char>& out) {
  out.clear();
  for (size_t sample : samples) {
    const char* header = headers[sample];
    const unsigned link = Little16(header + kSampleLinkAt);
    out.insert(out.end(), header, header + kSampleLinkAt);
    Append16(out, link < number.size() ? number[link] : 0);
    out.insert(out.end(), header + kSampleLinkAt + 2, header + headers.size);
  }
  const char* last = headers[headers.count - 1];
  out.insert(out.end(), last, last + headers.size);
}

// The presets of `keys`, the instruments they play and the samples those play, each in the file's
// order, copied into the part's preset, instrument and sample tables. Only those samples' headers are
// in the part: FluidSynth reads every header's sample at loading when it is compressed (an SF3's Ogg
// Vorbis), to learn its length. False when an index points outside.
bool CopyChosenZones(const Records tables[9], const std::vector<int>& keys, std::vector<char> presetOut[4],
                     std::vector<char> instrumentOut[4], std::vector<char>& sampleOut) {
  std::vector<int> standIns;
  const std::vector<size_t> presets = ChoosePresets(tables, keys, standIns);
  // For the presets and then their instruments, a first copy finds the records the zones name (by
  // `generator`, of `count` records less the terminal one); the second numbers them as the part has them.
  std::vector<bool> used;
  std::vector<unsigned> number;
  const auto note = [&](unsigned wanted) {
    return [&used, wanted](unsigned generator, unsigned* amount) {
      if (generator != wanted) return true;
      if (*amount >= used.size()) return false;
      used[*amount] = true;
      return true;
    };
  };
  const auto renumber = [&](unsigned wanted) {
    return [&number, wanted](unsigned generator, unsigned* amount) {
      if (generator == wanted) *amount = number[*amount];
      return true;
    };
  };
  const auto chosen = [&] {
    std::vector<size_t> records;
    number.assign(used.size(), 0);
    for (size_t record = 0; record < used.size(); ++record)
      if (used[record]) {
        number[record] = static_cast<unsigned>(records.size());
        records.push_back(record);
      }
    return records;
  };
  used.assign(tables[kInstruments].count - 1, false);
  if (!CopyZones(tables[kPresets], 24, tables[kPresetBags], tables[kPresetGens], tables[kPresetMods], presets,
                 note(kInstrumentGenerator), presetOut))
    return false;
  for (int table = 0; table < 4; ++table) presetOut[table].clear();
  const std::vector<size_t> instruments = chosen();
  if (!CopyZones(tables[kPresets], 24, tables[kPresetBags], tables[kPresetGens], tables[kPresetMods], presets,
                 renumber(kInstrumentGenerator), presetOut))
    return false;
  AddStandIns(presetOut[0], standIns);
  used.assign(tables[kSamples].count - 1, false);
  if (!CopyZones(tables[kInstruments], 20, tables[kInstBags], tables[kInstGens], tables[kInstMods], instruments,
                 note(kSampleGenerator), instrumentOut))
    return false;
  for (int table = 0; table < 4; ++table) instrumentOut[table].clear();
  // A stereo sample's other side comes with it, and each names the other by its index in the part.
  for (size_t sample = 0; sample < used.size(); ++sample)
    if (used[sample] && Little16(tables[kSamples][sample] + kSampleLinkAt) < used.size())
      used[Little16(tables[kSamples][sample] + kSampleLinkAt)] = true;
  CopySampleHeaders(tables[kSamples], chosen(), number, sampleOut);
  return CopyZones(tables[kInstruments], 20, tables[kInstBags], tables[kInstGens], tables[kInstMods], instruments,
                   renumber(kSampleGenerator), instrumentOut);
}

}  // namespace

bool CutSoundFont(int fd, const std::vector<int>& keys, SoundFontPart* part) {
  std::vector<char> data;
  Records tables[9];
  long long tablesAt = -1;
  std::vector<char> presetOut[4], instrumentOut[4], sampleOut;
  if (!ReadPresetTables(fd, data, tables, tablesAt) ||
      !CopyChosenZones(tables, keys, presetOut, instrumentOut, sampleOut))
    return false;

  std::vector<char>& out = part->tables;
  out.clear();
  out.insert(out.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'p', 'd', 't', 'a'});
  const std::vector<char>* made[9] = {&presetOut[0],     &presetOut[1],     &presetOut[2],
                                      &presetOut[3],     &instrumentOut[0], &instrumentOut[1],
                                      &instrumentOut[2], &instrumentOut[3], &sampleOut};
  for (int table = 0; table < 9; ++table) {
    out.insert(out.end(), kTableIds[table], kTableIds[table] + 4);
    Append32(out, static_cast<unsigned>(made[table]->size()));
    out.insert(out.end(), made[table]->begin(), made[table]->end());
  }
  const unsigned listSize = static_cast<unsigned>(out.size() - 8);
  for (int byte = 0; byte < 4; ++byte) out[4 + byte] = static_cast<char>(listSize >> (8 * byte) & 0xFF);
  part->tablesAt = tablesAt;
  part->riffLength = static_cast<unsigned>(tablesAt + static_cast<long long>(out.size()) - 8);
  return true;
}

std::string KeepSoundFontPart(const std::string& path, const std::vector<int>& keys) {
  return Kept().KeepPart(path, keys);
}

bool KeepSoundFontFile(const std::string& path) { return Kept().Keep(path); }

bool KeptSoundFontChanged(const std::string& path) { return Kept().Changed(path); }

void ReleaseSoundFontFile(const std::string& path) { Kept().Release(path); }

void* OpenSoundFont(const char* path) {
  Opened opened;
  if (path) opened = Kept().OpenReader(path);
  struct stat info = {};
  if (opened.fd < 0 || fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (opened.fd >= 0) ::close(opened.fd);
    return nullptr;
  }
  auto* reader = new Reader;
  reader->fd = opened.fd;
  reader->size =
      opened.part ? opened.part->cut.tablesAt + static_cast<long long>(opened.part->cut.tables.size()) : info.st_size;
  reader->part = std::move(opened.part);
  return reader;
}

int ReadSoundFont(void* buffer, fluid_long_long_t count, void* handle) {
  auto* reader = static_cast<Reader*>(handle);
  if (count < 0 || reader->position + count > reader->size) return FLUID_FAILED;
  char* to = static_cast<char*>(buffer);
  const long long at = reader->position;
  if (count >= Reader::kWindow) {
    if (!ReadFrom(*reader, to, count, at)) return FLUID_FAILED;
  } else {
    if (at < reader->windowStart || at + count > reader->windowStart + reader->windowLength) {
      reader->windowStart = at;
      reader->windowLength = std::min(Reader::kWindow, reader->size - at);
      if (!ReadFrom(*reader, reader->window.get(), reader->windowLength, at)) {
        reader->windowLength = 0;
        return FLUID_FAILED;
      }
    }
    std::memcpy(to, reader->window.get() + (at - reader->windowStart), static_cast<size_t>(count));
  }
  reader->position += count;
  return FLUID_OK;
}

int SeekSoundFont(void* handle, fluid_long_long_t offset, int origin) {
  auto* reader = static_cast<Reader*>(handle);
  const long long from = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? reader->position : reader->size;
  if ((origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || from + offset < 0 ||
      from + offset > reader->size)
    return FLUID_FAILED;
  reader->position = from + offset;
  return FLUID_OK;
}

fluid_long_long_t TellSoundFont(void* handle) { return static_cast<Reader*>(handle)->position; }

int CloseSoundFont(void* handle) {
  auto* reader = static_cast<Reader*>(handle);
  const int closed = ::close(reader->fd);
  delete reader;
  return closed == 0 ? FLUID_OK : FLUID_FAILED;
}
