/*
 * Runs the host's ffprobe on a file written under Wine and parses its answer into an AviProbe. The
 * Windows path is turned into a host path for the shell command, while the answer is awaited and
 * read through the Windows path of the same folder. If the path cannot be converted, the shell
 * does not start or no answer comes in time, ran stays false and the other fields keep their
 * defaults.
 */
#include "host_ffprobe.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

namespace {

// Wine hands out the host path of a Windows path through this export of kernel32.
std::string HostPath(const std::wstring& path) {
  using ToUnixFn = char*(CDECL*)(LPCWSTR);
  // Looked up at run time, because only Wine's kernel32 has this export; elsewhere the path comes
  // back empty and no probe is made.
  auto toUnix = reinterpret_cast<ToUnixFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return "";
  char* unix = toUnix(path.c_str());
  if (!unix) return "";
  std::string result(unix);
  // The returned string was allocated on the process heap and belongs to the caller, so it is
  // freed once copied.
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

// For a program C:\t\rec.exe this gives C:\t\rec-files. A folder that already exists is used again
// with the files in it.
std::wstring OutputFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  std::wstring stem = p.substr(p.find_last_of(L"\\/") + 1);
  stem = stem.substr(0, stem.find_last_of(L'.'));
  std::wstring folder = p.substr(0, p.find_last_of(L"\\/") + 1) + stem + L"-files";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

AviProbe ProbeWithHostFfprobe(const std::wstring& path) {
  AviProbe probe;
  std::string file = HostPath(path);
  if (file.empty()) return probe;
  // ffprobe writes to the partial file and mv renames it when done, so the awaited name never
  // appears with half an answer.
  const std::string answer = file + ".probe", partial = answer + ".part";
  const std::wstring answerPath = path + L".probe";
  DeleteFileW(answerPath.c_str());
  // Wine starts a host program but cannot wait for it: the answer file appears once ffprobe is done.
  std::string command = "/bin/sh -c \"ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=width,height,pix_fmt,codec_tag_string,nb_read_frames -of default=noprint_wrappers=1 '" +
                        file + "' > '" + partial + "' 2>&1; mv '" + partial + "' '" + answer + "'\"";
  // CreateProcessW may write into its command line, so it gets a modifiable copy.
  std::wstring wide = Widen(command);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return probe;
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  for (DWORD start = GetTickCount(); !FileExists(answerPath); Sleep(20)) {
    if (GetTickCount() - start > 120000) return probe;
  }
  probe.ran = true;
  std::ifstream in(answerPath.c_str());
  for (std::string line; std::getline(in, line);) {
    // A line without '=' has eq == npos, and npos + 1 wraps to 0, so value is the whole line and
    // lands in errors. This is how ffprobe's messages, merged in by 2>&1, are collected.
    size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? "" : line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "width") probe.width = std::atoi(value.c_str());
    else if (key == "height") probe.height = std::atoi(value.c_str());
    else if (key == "pix_fmt") probe.pixelFormat = value;
    else if (key == "codec_tag_string") probe.codecTag = value;
    else if (key == "nb_read_frames") probe.framesRead = std::atol(value.c_str());
    else probe.errors += line + "\n";
  }
  in.close();
  DeleteFileW(answerPath.c_str());
  return probe;
}
