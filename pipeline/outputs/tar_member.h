// The tar members of a webdataset shard, as pixelprep-letterbox and the Dask
// job both write them: POSIX ustar headers with nothing of the machine in
// them (mode 0644, owner 0, time 0), so that the same samples make the same
// bytes wherever and whenever they are written.
#ifndef PIXELPREP_PIPELINE_OUTPUTS_TAR_MEMBER_H_
#define PIXELPREP_PIPELINE_OUTPUTS_TAR_MEMBER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixelprep::outputs {

inline constexpr size_t kTarBlock = 512;

// Fills the kTarBlock bytes at header for a regular file called name (1 to
// 100 bytes, no '/') of size bytes (below 8 GiB, the 11 octal digits of the
// size field). Returns false with "tar member NAME: reason" otherwise.
bool TarMemberHeader(const std::string& name, uint64_t size, uint8_t* header, std::string* error);

// The zero bytes after a member of size bytes, to the next block.
size_t TarPadding(uint64_t size);

}  // namespace pixelprep::outputs

#endif  // PIXELPREP_PIPELINE_OUTPUTS_TAR_MEMBER_H_
