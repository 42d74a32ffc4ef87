// How many CPUs this process may use, the default number of worker
// threads: the CPUs in its affinity mask (taskset, cpusets), fewer where a
// cgroup v2 CPU quota (cpu.max) allows less time than that.
#ifndef PIXELPREP_PIPELINE_HOST_CPUS_H_
#define PIXELPREP_PIPELINE_HOST_CPUS_H_

#include <cstdint>
#include <string>

namespace pixelprep::host {

// At least 1.
int AvailableCpus();

// The cgroup v2 path of this process ("/a/b"), "" when there is none.
std::string OwnCgroup();

// The whole CPUs a cpu.max text ("150000 100000": quota and period in
// microseconds) allows, rounded up; 0 for "max" or text that is not a quota.
int CpusInQuota(const std::string& cpu_max);

// The smallest positive parse(first line of file) in the cgroup (like
// "/a/b", as /proc/self/cgroup gives it) and each of its parents, under
// root where cgroup v2 is mounted; 0 when none gives one.
int64_t SmallestInCgroups(const std::string& root, const std::string& cgroup,
                          const std::string& file, int64_t (*parse)(const std::string&));

// The smallest CpusInQuota of cpu.max in the cgroup (like "/a/b", as
// /proc/self/cgroup gives it) and each of its parents, under root where
// cgroup v2 is mounted; 0 when none sets a quota.
int CgroupCpuLimit(const std::string& root, const std::string& cgroup);

}  // namespace pixelprep::host

#endif  // PIXELPREP_PIPELINE_HOST_CPUS_H_
