// SPDX-License-Identifier: Apache-2.0
// The resources built into xiti.exe, read back through Windows' own calls:
// the icon in its three sizes with alpha, the version, the manifest; and
// the subsystem of each program: 习题.exe a window program, xiti.exe a
// console program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef XITI_BINARY
#error "XITI_BINARY names the program under test"
#endif
#ifndef XITI_WINDOW_BINARY
#error "XITI_WINDOW_BINARY names the window program"
#endif
#ifndef XITI_VERSION
#error "XITI_VERSION is the project's version"
#endif

namespace {

// The first call, with length -1, returns the size needed including the terminating null; the
// string is sized for that, filled, then cut by one so the null is not part of the wstring.
std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  w.resize(static_cast<size_t>(n - 1));
  return w;
}

std::wstring ProgramPath() {
  // The build gives a path with forward slashes; Wine takes those too.
  return Wide(XITI_BINARY);
}

// Loads the program as a data file and image resource, so its resources can be read without
// running any of its code; the module is freed after each test.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(ProgramPath().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot load " << XITI_BINARY;
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // Returns the resource's raw bytes, or an empty string when no resource of that type and name
  // exists, which is why callers assert on size or emptiness.
  std::string Resource(const wchar_t* type, const wchar_t* name) {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return std::string(bytes, SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

#pragma pack(push, 2)
// One entry of a group icon directory. Packing to 2 keeps it at 14 bytes with no padding before
// the DWORD, so entries can be copied straight from the resource bytes.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconOneHoldsSixteenThirtyTwoAndFortyEightPixelsInThirtyTwoBits) {
  const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  // The directory starts with a 6-byte header whose last WORD, at offset 4, is the image count.
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, sizeof count);
  // The resource must be exactly the header plus one entry per image: three images give 6 + 3 * 14
  // = 48 bytes.
  ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
    EXPECT_EQ(e.bit_count, 32) << "image " << i;
    EXPECT_EQ(e.width, e.height);
    sizes.push_back(e.width);
  }
  // The sizes are compared in stored order, so the entries must be stored as 16, 32, then 48.
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    HICON icon = static_cast<HICON>(
        LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);

    // The pixels as 32-bit BGRA: a transparent corner, an opaque sheet and
    // edges smoothed by partial alpha.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    // A negative height asks for top-down rows, so pixels[0] is the top-left corner checked for
    // transparency below.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<RGBQUAD> pixels(static_cast<size_t>(size * size));
    HDC dc = GetDC(nullptr);
    // GetDIBits returns the number of scan lines copied, which must be every row of the image.
    ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &bi,
                        DIB_RGB_COLORS),
              size);
    ReleaseDC(nullptr, dc);
    int opaque = 0, partial = 0;
    for (const RGBQUAD& p : pixels) {
      if (p.rgbReserved == 255) ++opaque;
      if (p.rgbReserved > 0 && p.rgbReserved < 255) ++partial;
    }
    EXPECT_EQ(pixels[0].rgbReserved, 0);
    // More than a third of the pixels must be fully opaque: for 48 pixels that is more than 768 of
    // 2304.
    EXPECT_GT(opaque, size * size / 3);
    EXPECT_GT(partial, 0);
    // The tick is red: some opaque pixel is far more red than green or blue.
    bool red = false;
    for (const RGBQUAD& p : pixels) {
      if (p.rgbReserved == 255 && p.rgbRed > 180 && p.rgbGreen < 80 && p.rgbBlue < 80) red = true;
    }
    EXPECT_TRUE(red);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here along with the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

// Looks up the value only under the one string table path shown, so a string stored under any
// other language and code page gives an empty result, as does a missing or empty value.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ProgramVersion, CarriesTheProjectVersionAndTheProductNameInChinese) {
  const std::wstring path = ProgramPath();
  DWORD ignored = 0;
  // The second argument is only written by the call and not used.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Checks the fixed block's signature before its version and type fields are trusted.
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Only major.minor is compared: a dwFileVersionMS with high word 1 and low word 2 gives "1.2".
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(version, XITI_VERSION);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(VersionString(block, L"ProductName"), Wide("习题 (Xiti)"));
  EXPECT_EQ(VersionString(block, L"ProductVersion"), Wide(XITI_VERSION));
  EXPECT_EQ(VersionString(block, L"FileVersion"), Wide(XITI_VERSION));
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"xiti.exe");
  EXPECT_NE(VersionString(block, L"FileDescription").find(Wide("习题")), std::wstring::npos);
}

// The subsystem field of a program's PE header; 0 when unreadable.
WORD Subsystem(const std::wstring& path) {
  // Reads at most the first 4096 bytes; the DOS header and the NT headers it points to must both
  // lie within them.
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::string head(4096, '\0');
  DWORD got = 0;
  const bool read = ReadFile(h, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
  CloseHandle(h);
  // A failed read leaves no bytes, so the size check below returns 0.
  head.resize(read ? got : 0);
  IMAGE_DOS_HEADER dos{};
  if (head.size() < sizeof dos) return 0;
  std::memcpy(&dos, head.data(), sizeof dos);
  const size_t pe = static_cast<size_t>(dos.e_lfanew);
  IMAGE_NT_HEADERS64 nt{};
  // e_lfanew comes from the file, so the NT headers are copied only when they fit within the bytes
  // read.
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || pe + sizeof nt > head.size()) return 0;
  std::memcpy(&nt, head.data() + pe, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE) return 0;
  return nt.OptionalHeader.Subsystem;
}

TEST(ProgramSubsystem, TheWindowProgramIsAGuiProgramAndXitiAConsoleProgram) {
  EXPECT_EQ(Subsystem(Wide(XITI_WINDOW_BINARY)), WORD{IMAGE_SUBSYSTEM_WINDOWS_GUI});
  EXPECT_EQ(Subsystem(ProgramPath()), WORD{IMAGE_SUBSYSTEM_WINDOWS_CUI});
}

TEST(ProgramVersion, TheWindowProgramCarriesItsOwnNameAndTheIcon) {
  const std::wstring path = Wide(XITI_WINDOW_BINARY);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), Wide("习题.exe"));
  EXPECT_EQ(VersionString(block, L"ProductName"), Wide("习题 (Xiti)"));
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  // The window program must carry its own manifest and icon, not only xiti.exe.
  EXPECT_NE(FindResourceW(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST), nullptr);
  FreeLibrary(module);
}

TEST_F(ProgramResources, ManifestAsksForCommonControlsSixSystemDpiAndNoElevation) {
  const std::string manifest = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(manifest.empty());
  // Each fragment is searched for as plain text, so the attribute quoting and the closing tags
  // must appear exactly as written.
  for (const char* part : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
           ">true</dpiAware>", ">system</dpiAwareness>",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// The manifest works: in xiti.exe's activation context the common controls
// are those of version 6.
TEST_F(ProgramResources, ManifestActivatesCommonControlsSix) {
  const std::wstring path = ProgramPath();
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path.c_str();
  context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
  // Builds an activation context from the manifest embedded in xiti.exe itself, the one Windows
  // uses when the program starts.
  HANDLE activation = CreateActCtxW(&context);
  ASSERT_NE(activation, INVALID_HANDLE_VALUE) << GetLastError();
  ULONG_PTR cookie = 0;
  // The context must be active before comctl32 is loaded, so that the load is redirected to the
  // assembly named in the manifest.
  ASSERT_TRUE(ActivateActCtx(activation, &cookie));
  // Version 6 lives side by side in the system's assembly store, under the
  // assembly's name and version (DllGetVersion does not tell: Wine's says 5).
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  wchar_t loaded[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(controls, loaded, MAX_PATH), 0u);
  std::wstring path_found(loaded);
  // Lower-cased before searching, so the assembly folder is found whatever case the path is
  // reported in.
  CharLowerW(path_found.data());
  EXPECT_NE(path_found.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
            std::wstring::npos);
  FreeLibrary(controls);
  // Deactivated with the cookie from activation before the context itself is released.
  DeactivateActCtx(0, cookie);
  ReleaseActCtx(activation);
}

}  // namespace
