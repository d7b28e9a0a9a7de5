#include <gtest/gtest.h>

#include <cctype>
#include <cwchar>
#include <string>
#include <thread>

#include "platform/base/ErrorText.h"
#include "platform/base/WinError.h"

namespace {

constexpr DWORD systemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr DWORD allocatingFlags = systemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER;

struct SystemText {
    DWORD code;
    const wchar_t* text;
};

class ErrorTextSystemTexts : public testing::TestWithParam<SystemText> {};

TEST_P(ErrorTextSystemTexts, ComeWithTheirLineBreakIntoAnAllocatedBuffer) {
    const std::wstring expected = std::wstring(GetParam().text) + L"\r\n";
    LPWSTR text = nullptr;
    const DWORD length = FormatMessageW(allocatingFlags, nullptr, GetParam().code, 0,
                                        reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::wstring(text), expected);
    EXPECT_EQ(LocalFree(text), nullptr);
}

TEST_P(ErrorTextSystemTexts, FillACallerBufferThatJustHoldsThem) {
    const std::wstring expected = std::wstring(GetParam().text) + L"\r\n";
    std::wstring buffer(expected.size() + 1, L'#');
    const DWORD length = FormatMessageW(systemFlags, nullptr, GetParam().code, 0, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), nullptr);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::wstring(buffer.c_str()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKnownCode, ErrorTextSystemTexts,
    testing::Values(
        SystemText{ERROR_SUCCESS, L"The operation completed successfully."},
        SystemText{ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        SystemText{ERROR_ACCESS_DENIED, L"Access is denied."},
        SystemText{ERROR_INVALID_HANDLE, L"The handle is invalid."},
        SystemText{ERROR_NOT_ENOUGH_MEMORY,
                   L"Not enough memory resources are available to process this command."},
        SystemText{ERROR_GEN_FAILURE, L"A device attached to the system is not functioning."},
        SystemText{ERROR_SHARING_VIOLATION,
                   L"The process cannot access the file because it is being used by another process."},
        SystemText{ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
        SystemText{ERROR_SEM_TIMEOUT, L"The semaphore timeout period has expired."},
        SystemText{ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
        SystemText{ERROR_MOD_NOT_FOUND, L"The specified module could not be found."},
        SystemText{ERROR_NO_MORE_ITEMS, L"No more data is available."},
        SystemText{
            ERROR_OPERATION_ABORTED,
            L"The I/O operation has been aborted because of either a thread exit or an application request."},
        SystemText{ERROR_IO_PENDING, L"Overlapped I/O operation is in progress."},
        SystemText{ERROR_DEVICE_NOT_CONNECTED, L"The device is not connected."},
        SystemText{ERROR_RESOURCE_NAME_NOT_FOUND,
                   L"The specified resource name cannot be found in the image file."},
        SystemText{ERROR_INVALID_WINDOW_HANDLE, L"Invalid window handle."},
        SystemText{ERROR_TIMEOUT, L"This operation returned because the timeout period expired."}));

TEST(ErrorText, AnUnknownCodeHasNoText) {
    wchar_t stale[] = L"stale";
    LPWSTR text = stale; // to see it cleared
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatMessageW(allocatingFlags, nullptr, 12345, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(text, nullptr);

    wchar_t buffer[64] = L"untouched";
    EXPECT_EQ(FormatMessageW(systemFlags, nullptr, 12345, 0, buffer, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_STREQ(buffer, L"untouched");
}

TEST(ErrorText, ACallerBufferWithoutRoomForTheTerminatorIsTooSmall) {
    const std::wstring expected = L"Access is denied.\r\n";
    for (const DWORD size : {DWORD{0}, DWORD{1}, static_cast<DWORD>(expected.size())}) {
        std::wstring buffer(expected.size() + 1, L'#');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FormatMessageW(systemFlags, nullptr, ERROR_ACCESS_DENIED, 0, buffer.data(), size, nullptr),
                  0u)
            << size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
        EXPECT_EQ(buffer, std::wstring(expected.size() + 1, L'#')) << "written beyond the size " << size;
    }
}

TEST(ErrorText, AnAllocatedBufferHoldsAtLeastTheRequestedCharacters) {
    LPWSTR text = nullptr;
    const DWORD minimum = 200;
    ASSERT_EQ(FormatMessageW(allocatingFlags, nullptr, ERROR_ACCESS_DENIED, 0,
                             reinterpret_cast<LPWSTR>(&text), minimum, nullptr),
              19u);
    // The whole requested size is usable (a sanitizer build reports it otherwise).
    std::wmemset(text, L'x', minimum);
    EXPECT_EQ(LocalFree(text), nullptr);
}

struct Misuse {
    const char* what;
    DWORD flags;
    LPCVOID source;
    DWORD language;
    bool nullBuffer;
};

class ErrorTextMisuse : public testing::TestWithParam<Misuse> {};

TEST_P(ErrorTextMisuse, FailsWithInvalidParameter) {
    const Misuse& misuse = GetParam();
    wchar_t buffer[64] = L"untouched";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatMessageW(misuse.flags, misuse.source, ERROR_ACCESS_DENIED, misuse.language,
                             misuse.nullBuffer ? nullptr : buffer, 64, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_STREQ(buffer, L"untouched");
}

const wchar_t someSource[] = L"a message table";

INSTANTIATE_TEST_SUITE_P(
    UnsupportedCalls, ErrorTextMisuse,
    testing::Values(Misuse{"not from the system", FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0, false},
                    Misuse{"from a string", systemFlags | 0x00000400, nullptr, 0, false},
                    Misuse{"with a line width", systemFlags | 0x000000FF, nullptr, 0, false},
                    Misuse{"with a source", systemFlags, someSource, 0, false},
                    Misuse{"in another language", systemFlags, nullptr, 0x0407, false},
                    Misuse{"without a buffer", systemFlags, nullptr, 0, true},
                    Misuse{"without a place for the allocated buffer", allocatingFlags, nullptr, 0, true}),
    [](const testing::TestParamInfo<Misuse>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(ErrorText, LocalAllocZeroesOnRequestAndRejectsMovableMemory) {
    auto* const block = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[63], 0);
    EXPECT_EQ(LocalFree(block), nullptr);

    constexpr UINT movable = 0x0002;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LocalAlloc(movable, 64), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ErrorText, LocalFreeRefusesWhatItDidNotHandOutOrAlreadyReleased) {
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    HLOCAL const block = LocalAlloc(LMEM_FIXED, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LocalFree(block), nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LocalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    int notAllocated = 0;
    EXPECT_EQ(LocalFree(&notAllocated), &notAllocated);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ErrorText, TheLastErrorBelongsToTheCallingThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 0xFFFFFFFF;
    std::thread other([&seenByOther] {
        seenByOther = GetLastError();
        SetLastError(ERROR_GEN_FAILURE);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
