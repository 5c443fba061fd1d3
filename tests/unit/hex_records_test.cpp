// The Intel HEX record reader: each form of line told apart, and lines as
// they stand in the file, with their numbers and line ends, across the
// reader's block boundaries.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "failure.h"
#include "intelhex/hex_records.h"
#include "support/test_support.h"

namespace {

using hexrec::Form;

// Single lines are given to parseRecord as text without a line end, and whole files to Reader,
// which splits them into lines and adds the line number and the kind of line end. The first tests
// fix how a line is classified, its fields, and that the portable digit decoder and the one behind
// parseRecord agree with a simple reference. The HexReader tests then write files whose lines fall
// across the reader's loads. A Reader is asked with next until it returns false, and the same
// Record is filled again each time.
hexrec::Record parsed(const std::string& line) {
    // Static, so that the decoded bytes outlive the call and can be read through the returned
    // record. The next call overwrites them, so check one record's data before parsing another.
    static unsigned char bytes[hexrec::kRecordBytes];
    hexrec::Record r;
    hexrec::parseRecord(line.data(), line.size(), r, bytes);
    return r;
}

TEST(HexRecords, EachFormOfLineIsToldApart) {
    // The first record adds up to 1042 hex ahead of its checksum; the low byte 42 and BE make 100,
    // so BF is wrong. The order of the checks shows too: a wrong character wins over a wrong
    // number of digits, and a length that contradicts the count wins over the checksum. A CR left
    // on the line is a wrong character, so the caller must strip it.
    const struct {
        const char* line;
        Form form;
    } cases[] = {
        {":10123000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBE", Form::Ok},
        {":10123000ffffffffffffffffffffffffffffffffbe", Form::Ok},
        {":00000001FF", Form::Ok},
        {"", Form::Empty},
        {"10123000FF", Form::NoColon},
        {" :00000001FF", Form::NoColon},
        {":0000000G1FF", Form::NotHex},
        {":00000001FF\r", Form::NotHex},
        {":00000001F", Form::TooShort},
        {":", Form::TooShort},
        {":0100000001", Form::LengthMismatch},
        {":00000001FF00", Form::LengthMismatch},
        {":10123000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBF", Form::BadChecksum},
        {":00000001FE", Form::BadChecksum},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(parsed(c.line).form), static_cast<int>(c.form)) << c.line;
    // With the colon this is one character more than kLongestRecord.
    EXPECT_EQ(static_cast<int>(parsed(":" + std::string(hexrec::kLongestRecord, '0')).form),
              static_cast<int>(Form::TooLong));
}

TEST(HexRecords, TheFieldsOfARecord) {
    // The bytes ahead of the checksum add up to 1CF hex, and CF and 31 make 100. The type 0A,
    // which Intel HEX does not define, comes through as read.
    hexrec::Record r = parsed(":0412340A0102ABCD31");
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.offset, 0x1234u);
    EXPECT_EQ(r.type, 0x0Au);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), 4), "\x01\x02\xAB\xCD");
    hexrec::Record bad = parsed(":0412340A0102ABCD00");
    EXPECT_EQ(bad.checksum, 0u);
    EXPECT_EQ(bad.expected, 0x31u);
    // Columns count from 1 and include the colon: the x follows the colon and seven zeros.
    EXPECT_EQ(parsed(":0000000x01FF").column, 9u);
}

// Both ways of decoding digits (SSE2 where the machine has it, eight at a
// time elsewhere) against a plain one, on every length a record can have,
// with a character that is no hex digit at every place.
TEST(HexRecords, BothDecodersAgreeWithAPlainOne) {
    const char* digits = "0123456789ABCDEFabcdef";
    std::string text;
    // The step of 7 mixes digits with letters of both cases. The longest length below uses 518 of
    // the 584 characters.
    for (std::size_t i = 0; i < 2 * 260 + 64; ++i) text += digits[(i * 7 + i / 5) % 22];
    // The reference stops at the first wrong pair and leaves out and sum half done, so they may be
    // compared only when it returns true.
    auto plain = [](const std::string& d, std::size_t pairs, unsigned char* out, unsigned& sum) {
        sum = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            // Checked ahead of stoi, which would take "1g" as 1 and skip a leading space. The cast
            // matters because isxdigit must not be given a negative char, which \xB0 can be.
            if (!std::isxdigit(static_cast<unsigned char>(d[2 * i])) ||
                !std::isxdigit(static_cast<unsigned char>(d[2 * i + 1])))
                return false;
            out[i] = static_cast<unsigned char>(std::stoi(d.substr(2 * i, 2), nullptr, 16));
            sum += out[i];
        }
        return true;
    };
    // The lengths lie around multiples of 4, 8, 16 and 32, where a decoder that works in blocks
    // passes to its remainder.
    for (std::size_t pairs : {0, 1, 3, 4, 5, 7, 8, 15, 16, 17, 21, 31, 32, 33, 100, 259}) {
        for (std::size_t bad = 0; bad <= 2 * pairs; ++bad) {  // bad == 2 * pairs: none
            std::string d = text;
            // \xB0 is the digit 0 with the top bit set, so a decoder that drops that bit would
            // wrongly accept it; g is the letter just behind the last hex digit.
            if (bad < 2 * pairs) d[bad] = bad % 3 ? 'g' : '\xB0';
            unsigned char a[hexrec::kRecordBytes] = {}, b[hexrec::kRecordBytes] = {};
            unsigned sa = 0, sb = 0;
            bool pa = plain(d, pairs, a, sa), pb = hexrec::decodeDigitsPortable(d.data(), pairs, b, sb);
            ASSERT_EQ(pa, pb) << pairs << " " << bad;
            if (pa) {
                EXPECT_EQ(sa, sb) << pairs;
                EXPECT_EQ(std::string(reinterpret_cast<char*>(a), pairs),
                          std::string(reinterpret_cast<char*>(b), pairs));
            }
            // The fast way, through a whole record of these digits.
            hexrec::Record r = parsed(":" + d.substr(0, 2 * pairs));
            EXPECT_EQ(r.form == Form::NotHex, !pa) << pairs << " " << bad;
            // Fewer than five pairs make no record. The first four are count, offset and type, so
            // data starts at the fifth; the comparison runs through the checksum, and it holds
            // even where the count does not match the length.
            if (pa && pairs >= 5) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), pairs - 4),
                          std::string(reinterpret_cast<char*>(a) + 4, pairs - 4));
            }
        }
    }
}

// The record of 16 data bytes, which nearly every image is made of, has a
// way of its own: its fields, checksum and faults as for any other length.
TEST(HexRecords, ASixteenByteRecordIsTakenApartLikeAnyOther) {
    const std::string data = "00112233445566778899aAbBcCdDeEfF";
    for (unsigned type : {0u, 1u, 4u, 6u}) {
        const std::string line = noLineEnd(intelRecord(type, 0xFFF0, data));
        hexrec::Record r = parsed(line);
        ASSERT_EQ(static_cast<int>(r.form), static_cast<int>(Form::Ok)) << line;
        EXPECT_EQ(r.count, 16u);
        EXPECT_EQ(r.offset, 0xFFF0u);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), 16),
                  std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16));
        hexrec::Record bad = parsed(line.substr(0, 41) + (line[41] == '0' ? "00" : "01"));
        EXPECT_EQ(static_cast<int>(bad.form), static_cast<int>(Form::BadChecksum)) << line;
        EXPECT_EQ(bad.expected, r.checksum);
        for (std::size_t k = 1; k < line.size(); ++k) {
            std::string wrong = line;
            wrong[k] = k % 2 ? 'G' : '\x80';
            hexrec::Record w = parsed(wrong);
            EXPECT_EQ(static_cast<int>(w.form), static_cast<int>(Form::NotHex)) << wrong;
            EXPECT_EQ(w.column, k + 1) << wrong;
        }
    }
    // 43 characters whose count field says otherwise.
    EXPECT_EQ(static_cast<int>(parsed(":0F" + noLineEnd(intelRecord(0, 0, data)).substr(3)).form),
              static_cast<int>(Form::LengthMismatch));
}

// The writers take runs of 16-byte data records with CR LF at once: every
// byte value at every place of the middle line of five, against a plain
// reading of such a line. The run ends before the first line that is none,
// or that does not end within the characters given.
TEST(HexRecords, ARunOfDataRecordsEndsAtTheFirstLineThatIsNone) {
    auto sound = [](const std::string& line) {
        if (line.size() != hexrec::kDataLine || line[0] != ':' || line.compare(43, 2, "\r\n") != 0) return false;
        unsigned sum = 0;
        for (std::size_t k = 1; k < 43; k += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(line[k])) ||
                !std::isxdigit(static_cast<unsigned char>(line[k + 1])))
                return false;
            sum += static_cast<unsigned>(std::stoi(line.substr(k, 2), nullptr, 16));
        }
        return line.compare(1, 2, "10") == 0 && line.compare(7, 2, "00") == 0 && sum % 256 == 0;
    };
    const unsigned offsets[] = {0x0040, 0x1230, 0xFFF0, 0x0010, 0x8000};
    std::string lines[5];
    for (unsigned i = 0; i < 5; ++i) lines[i] = intelRecord(0, offsets[i], "00112233445566778899aAbBcCdDeEfF");
    const std::string behind(hexrec::kReadBehind, '0');  // what may be read beyond the end
    unsigned top = 0;
    for (std::size_t k = 0; k < hexrec::kDataLine; ++k) {
        for (int c = 0; c < 256; ++c) {
            std::string middle = lines[2];
            middle[k] = static_cast<char>(c);
            const std::string text = lines[0] + lines[1] + middle + lines[3] + lines[4];
            const std::size_t taken = hexrec::dataLines((text + behind).data(), text.size(), top);
            const bool ok = sound(middle);
            ASSERT_EQ(taken, ok ? 5u : 2u) << k << " " << c;
            EXPECT_EQ(top, ok ? 0xFFF0u : 0x1230u) << k << " " << c;
        }
    }
    const std::string text = lines[0] + lines[3] + lines[1] + lines[2] + lines[4] + behind;
    const struct {
        std::size_t n, lines;
        unsigned top;
    } cases[] = {{0, 0, 0},        {44, 0, 0},       {45, 1, 0x40},    {134, 2, 0x40},
                 {135, 3, 0x1230}, {180, 4, 0xFFF0}, {224, 4, 0xFFF0}, {225, 5, 0xFFF0}};
    for (const auto& c : cases) {
        EXPECT_EQ(hexrec::dataLines(text.data(), c.n, top), c.lines) << c.n;
        EXPECT_EQ(top, c.top) << c.n;
    }
    // A bare LF, an extra CR, the other record types and byte counts end it.
    for (const std::string& other :
         {noLineEnd(lines[1]) + "\n", noLineEnd(lines[1]) + "\r\r\n", intelRecord(4, 0, "0001"),
          intelRecord(1, 0, "00112233445566778899AABBCCDDEEFF"), intelRecord(0, 0, "00112233445566778899AABBCCDDEE")}) {
        const std::string t = lines[0] + other + lines[2] + behind;
        EXPECT_EQ(hexrec::dataLines(t.data(), t.size() - behind.size(), top), 1u) << other;
    }
}

class HexReader : public ScratchFolder {};

TEST_F(HexReader, LinesKeepTheirNumbersAndLineEnds) {
    {
        // The inner block closes the file, so its contents are written out before the reader opens
        // it.
        std::ofstream f("in.mcs", std::ios::binary);
        // The last line has no line end and must still be delivered, with LineEnd::None.
        f << ":00000001FF\r\n\n:00000001FF\nnot a record\r\n:00000001FF";
    }
    hexrec::Reader in("in.mcs");
    hexrec::Record r;
    const struct {
        Form form;
        hexrec::LineEnd end;
    } want[] = {{Form::Ok, hexrec::LineEnd::CrLf},
                {Form::Empty, hexrec::LineEnd::Lf},
                {Form::Ok, hexrec::LineEnd::Lf},
                {Form::NoColon, hexrec::LineEnd::CrLf},
                {Form::Ok, hexrec::LineEnd::None}};
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(in.next(r)) << i;
        EXPECT_EQ(r.line, i + 1);
        EXPECT_EQ(static_cast<int>(r.form), static_cast<int>(want[i].form)) << i;
        EXPECT_EQ(static_cast<int>(r.lineEnd), static_cast<int>(want[i].end)) << i;
    }
    EXPECT_FALSE(in.next(r));
}

TEST_F(HexReader, RecordsAcrossBlockBoundariesAndOverlongLinesAreWhole) {
    // Enough records to cross several blocks of the reader at every phase,
    // with an overlong line among them.
    const std::string rec = ":10123000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBE\r\n";
    const std::size_t n = 300000;
    {
        std::ofstream f("in.mcs", std::ios::binary);
        for (std::size_t i = 0; i < n; ++i) {
            f << rec;
            if (i == 100000) f << ":" << std::string((5 << 20) - 1, 'A') << "\r\n";
        }
    }
    hexrec::Reader in("in.mcs");
    hexrec::Record r;
    std::size_t ok = 0, other = 0;
    while (in.next(r)) {
        if (r.form == Form::Ok && r.lineEnd == hexrec::LineEnd::CrLf) ++ok;
        else {
            ++other;
            EXPECT_EQ(static_cast<int>(r.form), static_cast<int>(Form::TooLong));
            EXPECT_EQ(r.line, 100002u);
            EXPECT_EQ(r.length, std::size_t{5} << 20);
        }
    }
    EXPECT_EQ(ok, n);
    EXPECT_EQ(other, 1u);
}

TEST_F(HexReader, AnOverlongLineWhoseCrEndsALoadHasACrLf) {
    // The first load takes kReadBlock + kLongestRecord bytes: the CR is its last.
    const std::size_t first = hexrec::kReadBlock + hexrec::kLongestRecord;
    // Without a colon the line is reported as NoColon although it is too long as well.
    for (char start : {':', 'X'}) {
        {
            std::ofstream f("in.mcs", std::ios::binary);
            // The start character and first - 2 letters fill first - 1 bytes, so the CR is byte
            // number first and the LF opens the next load.
            f << start << std::string(first - 2, 'A') << "\r\n:00000001FF\n";
        }
        hexrec::Reader in("in.mcs");
        hexrec::Record r;
        ASSERT_TRUE(in.next(r));
        EXPECT_EQ(static_cast<int>(r.form), static_cast<int>(start == ':' ? Form::TooLong : Form::NoColon));
        EXPECT_EQ(static_cast<int>(r.lineEnd), static_cast<int>(hexrec::LineEnd::CrLf));
        EXPECT_EQ(r.length, first - 1);
        ASSERT_TRUE(in.next(r));
        EXPECT_EQ(r.line, 2u);
        EXPECT_EQ(static_cast<int>(r.lineEnd), static_cast<int>(hexrec::LineEnd::Lf));
    }
}

TEST_F(HexReader, ACtrlZAtTheStartOfALineEndsTheFile) {
    {
        std::ofstream f("in.mcs", std::ios::binary);
        // The hex escape ends at the colon, which is no hex digit, so the Ctrl-Z is one byte
        // followed by a valid record that must not be delivered.
        f << ":00000001FF\r\n\x1A:00000001FF\r\n";
    }
    hexrec::Reader in("in.mcs");
    hexrec::Record r;
    EXPECT_TRUE(in.next(r));
    EXPECT_FALSE(in.next(r));
}

TEST_F(HexReader, AFileThatCannotBeOpenedIsAFailureNamingIt) {
    try {
        hexrec::Reader in("missing.mcs");
        // Reached only if the constructor returns without throwing, that is, if opening the file
        // is not checked there.
        FAIL();
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("missing.mcs"), std::string::npos);
    }
}

}  // namespace
