// The program's resources as they are linked in: the dialog template's header, font and control
// styles (what the live window no longer shows), string 103, the icon's images, the version block
// and the manifest.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../gui/WrittenTexts.h"  // the texts as written, shared with the Linux window tests
#include "DialogTemplate.h"
#include "WideText.h"
#include "WindowsHeaders.h"

namespace {

constexpr WORD kChineseSimplified = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// The bytes of one resource of this program in Chinese (PRC), or none.
std::string_view Resource(LPCWSTR type, int id) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), kChineseSimplified);
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(module, found);
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
}

// Reads a dialog template's fields in order, each aligned as the format wants.
class CTemplateReader {
 public:
  explicit CTemplateReader(std::string_view bytes) : m_bytes(bytes) {}
  template <typename T>
  T Read() {
    T value{};
    if (m_offset + sizeof(T) <= m_bytes.size()) {
      std::memcpy(&value, m_bytes.data() + m_offset, sizeof(T));
    }
    m_offset += sizeof(T);
    return value;
  }
  // A string, or an ordinal (0xFFFF and a number) written as "#number".
  std::wstring ReadNameOrOrdinal() {
    const auto first = Read<WORD>();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Read<WORD>());
    std::wstring text;
    for (WORD c = first; c != 0 && m_offset <= m_bytes.size(); c = Read<WORD>()) {
      text += static_cast<wchar_t>(c);
    }
    return text;
  }
  void AlignTo(std::size_t bytes) { m_offset = (m_offset + bytes - 1) / bytes * bytes; }
  void Skip(std::size_t bytes) { m_offset += bytes; }

 private:
  std::string_view m_bytes;
  std::size_t m_offset = 0;
};

TEST(Win32ResourcesTest, DialogTemplateHasItsHeaderFontAndControlStyles) {
  CTemplateReader reader(Resource(RT_DIALOG, 102));
  EXPECT_EQ(reader.Read<WORD>(), 1);             // version of an extended template
  EXPECT_EQ(reader.Read<WORD>(), 0xFFFF);        // its signature
  reader.Read<DWORD>();                          // help id
  EXPECT_EQ(reader.Read<DWORD>(), 0x00040000u);  // application window
  EXPECT_EQ(reader.Read<DWORD>(), 0x90CA00C0u);
  const auto count = reader.Read<WORD>();
  EXPECT_EQ(count, 14);  // the 13 controls as written and the progress bar
  EXPECT_EQ(reader.Read<short>(), 0);
  EXPECT_EQ(reader.Read<short>(), 0);
  EXPECT_EQ(reader.Read<short>(), 410);
  EXPECT_EQ(reader.Read<short>(), 238);
  EXPECT_EQ(reader.ReadNameOrOrdinal(), L"");  // no menu
  EXPECT_EQ(reader.ReadNameOrOrdinal(), L"");  // the dialog class
  EXPECT_EQ(ToUtf8(reader.ReadNameOrOrdinal()), written::kCaption);
  EXPECT_EQ(reader.Read<WORD>(), 9);  // points
  EXPECT_EQ(reader.Read<WORD>(), 0);  // weight: normal
  EXPECT_EQ(reader.Read<BYTE>(), 0);  // upright
  EXPECT_EQ(reader.Read<BYTE>(), 1);  // character set
  EXPECT_EQ(reader.ReadNameOrOrdinal(), L"宋体");

  std::map<int, DWORD> styles;
  for (int item = 0; item < count; ++item) {
    reader.AlignTo(4);
    reader.Read<DWORD>();  // help id
    reader.Read<DWORD>();  // extended style
    const auto style = reader.Read<DWORD>();
    const short x = reader.Read<short>();
    const short y = reader.Read<short>();
    const short width = reader.Read<short>();
    const short height = reader.Read<short>();
    const auto id = static_cast<int>(reader.Read<DWORD>());
    // The resource script repeats the table's positions, in its order; they must not drift apart.
    if (item < static_cast<int>(kMainDialogTemplate.size())) {
      const SControlTemplate& control = kMainDialogTemplate[static_cast<std::size_t>(item)];
      EXPECT_EQ(static_cast<int>(static_cast<short>(id)), control.id) << "item " << item;
      EXPECT_EQ((std::array<int, 4>{x, y, width, height}),
                (std::array<int, 4>{control.x, control.y, control.width, control.height}))
          << "item " << item;
      EXPECT_EQ((style & WS_VISIBLE) != 0, control.shown) << "item " << item;
      EXPECT_EQ((style & WS_TABSTOP) != 0, control.tabStop) << "item " << item;
    } else {
      EXPECT_EQ(id, kIdSearchProgress);
      EXPECT_EQ((std::array<int, 4>{x, y, width, height}),
                (std::array<int, 4>{kSearchProgressX, kSearchProgressY, kSearchProgressWidth,
                                    kSearchProgressHeight}));
    }
    reader.ReadNameOrOrdinal();  // class
    reader.ReadNameOrOrdinal();  // text
    reader.Skip(reader.Read<WORD>());
    styles[id] = style;
  }
  // The server list is an icon view in the template; the window switches it to report view.
  EXPECT_EQ(styles[1007] & LVS_TYPEMASK, static_cast<DWORD>(LVS_ICON));
  EXPECT_EQ(styles[1007] & (WS_BORDER | WS_TABSTOP), static_cast<DWORD>(WS_BORDER | WS_TABSTOP));
  EXPECT_EQ(styles[1001] & WS_VSCROLL, static_cast<DWORD>(WS_VSCROLL));
}

TEST(Win32ResourcesTest, StringTableHoldsTheSocketLayerMessage) {
  // String 103 lives in block 103 / 16 + 1.
  EXPECT_FALSE(Resource(RT_STRING, 103 / 16 + 1).empty());
  const wchar_t* text = nullptr;
  const int length =
      LoadStringW(GetModuleHandleW(nullptr), 103, reinterpret_cast<wchar_t*>(&text), 0);
  EXPECT_EQ(ToUtf8(std::wstring_view(text, static_cast<std::size_t>(length))),
            written::kSocketLayerFailed);
}

TEST(Win32ResourcesTest, IconHasFiveSizesAt32BitColour) {
  CTemplateReader reader(Resource(RT_GROUP_ICON, 128));
  EXPECT_EQ(reader.Read<WORD>(), 0);
  EXPECT_EQ(reader.Read<WORD>(), 1);  // icons
  ASSERT_EQ(reader.Read<WORD>(), 5);
  std::vector<int> sizes;
  for (int image = 0; image < 5; ++image) {
    const auto width = reader.Read<BYTE>();
    EXPECT_EQ(reader.Read<BYTE>(), width);
    reader.Skip(2);                      // colours, reserved
    EXPECT_EQ(reader.Read<WORD>(), 1);   // planes
    EXPECT_EQ(reader.Read<WORD>(), 32);  // bits per pixel
    reader.Read<DWORD>();                // bytes
    const auto id = reader.Read<WORD>();
    EXPECT_TRUE(Resource(RT_ICON, id).starts_with("\x89PNG"));
    sizes.push_back(width);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
  EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128), IMAGE_ICON, 48, 48, 0),
            nullptr);
}

std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t*>(value);
}

TEST(Win32ResourcesTest, VersionBlockNamesTheProgram) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::vector<char> block(GetFileVersionInfoSizeW(path, nullptr));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(ToUtf8(VersionString(block, L"FileDescription")), "Tarvolo客户端");
  EXPECT_EQ(ToUtf8(VersionString(block, L"ProductName")), "Tarvolo客户登录 应用程序");
  EXPECT_EQ(VersionString(block, L"InternalName"), L"TREVASK");
  EXPECT_EQ(VersionString(block, L"FileVersion"), L"1, 0, 0, 1");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1, 0, 0, 1");

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 1200);
}

TEST(Win32ResourcesTest, ManifestAsksForCommonControls6AndPerMonitorDpi) {
  const std::string manifest(Resource(RT_MANIFEST, 1));
  for (const char* part : {R"(level="asInvoker")", R"(uiAccess="false")",
                           R"(name="Microsoft.Windows.Common-Controls")", R"(version="6.0.0.0")",
                           ">true/pm</dpiAware>", ">PerMonitorV2</dpiAwareness>"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

}  // namespace
