// The block routine in plain C++: every byte of the block looked up in
// first_char_class.
#include "block_walk.h"

namespace kws {
namespace {

// Sorts a block's bytes into CR, LF and other-stop masks one at a time, and plugs that classifier
// into the shared walk to fill the three entry points of BlockRoutines.
class ClassifyPortable {
 public:
  explicit ClassifyPortable(const PlanTables& plan) : classes_(*plan.classes) {}

  BlockMasks operator()(const std::uint8_t* block) const {
    BlockMasks masks;
    for (unsigned i = 0; i < block_size; ++i) {
      const std::uint8_t byte = block[i];
      // Widened to 64 bits before the shift, so an LF at byte 40 sets bit 40.
      masks.cr |= std::uint64_t{byte == '\r'} << i;
      masks.lf |= std::uint64_t{byte == '\n'} << i;
      // No fingerprint is applied here, so every candidate sets its bit and first_stop does the
      // filtering.
      masks.others |= std::uint64_t{classes_[byte] != ordinary_byte} << i;
    }
    return masks;
  }

  static std::size_t reads() { return block_size; }

 private:
  const ByteTable& classes_;
};

template <bool keep>
void take_lines_portable(const PlanTables& plan, const std::uint8_t* data,
                         std::size_t end, LineBlocks& run) {
  take_lines_with<ClassifyPortable, keep>(plan, data, end, run);
}

std::size_t find_stop_portable(const PlanTables& plan, const std::uint8_t* data,
                               std::size_t position, std::size_t limit) {
  return find_stop_with<ClassifyPortable>(plan, data, position, limit);
}

}  // namespace

BlockRoutines portable_routines() {
  return {take_lines_portable<false>, take_lines_portable<true>,
          find_stop_portable};
}

}  // namespace kws
