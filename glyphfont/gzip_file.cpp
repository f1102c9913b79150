// A small inflater: stored, fixed-Huffman and dynamic-Huffman blocks, the gzip
// header and its CRC-32 and length trailer.
#include "gzip_file.h"

#include <array>
#include <cstddef>

namespace {

// Unpacks one gzip member held in memory. gunzip steps over the header, then passes one BitStream
// from block to block, and each block appends to the same output, which is also where back
// references find their data. For Huffman blocks, buildCode turns code lengths into tables, and
// inflateCodes reads symbols through decodeSymbol until the end-of-block symbol. Problems travel
// up as strings, empty for success, except that reading past the end only sets a flag in the
// stream, which the callers must test. The checksum and length are compared last, once the whole
// output exists.
struct BitStream {
    const std::vector<uint8_t>& data;
    size_t position;
    uint32_t buffer = 0;  // bits not yet used, the next one in bit 0
    int bufferBits = 0;
    // Once set it stays set. Reads past the end deliver zero bits, so a decoded value means
    // nothing until this has been tested.
    bool overrun = false;

    // Deflate packs its fields starting at the least significant bit of each byte.
    uint32_t bits(int count) {
        // Bytes are fetched only when needed, so fewer than 8 bits are left over after each call
        // and position is the next byte not yet touched. A count of 0 reads nothing and returns 0,
        // which suits symbols without extra bits.
        while (bufferBits < count) {
            uint32_t next = 0;
            if (position < data.size())
                next = data[position++];
            else
                overrun = true;
            buffer |= next << bufferBits;
            bufferBits += 8;
        }
        const uint32_t value = buffer & ((1u << count) - 1);
        buffer >>= count;
        bufferBits -= count;
        return value;
    }

    void alignToByte() {
        // The leftover bits all belong to a byte already begun, so no whole byte is lost here.
        buffer = 0;
        bufferBits = 0;
    }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code
// order.
struct HuffmanCode {
    std::array<uint16_t, 16> lengthCount{};
    std::array<uint16_t, 320> symbols{};
};

// Returns false if the lengths describe more codes than there is room for.
bool buildCode(HuffmanCode& code, const uint8_t* lengths, int symbolCount) {
    code.lengthCount.fill(0);
    for (int symbol = 0; symbol < symbolCount; ++symbol) ++code.lengthCount[lengths[symbol]];
    // Length 0 marks a symbol that has no code.
    code.lengthCount[0] = 0;
    int left = 1;
    for (int length = 1; length < 16; ++length) {
        // left is the number of codes still free at this length. Lengths 1, 2, 2 give 2 - 1 = 1,
        // then 2 - 2 = 0, a full code; three codes of length 1 give -1 and are refused. Codes left
        // free at the end are accepted, as the fixed distance code needs: it uses 30 of 32.
        left = left * 2 - code.lengthCount[length];
        if (left < 0) return false;
    }
    std::array<uint16_t, 16> offset{};
    for (int length = 1; length < 15; ++length) offset[length + 1] = offset[length] + code.lengthCount[length];
    // Going through the symbols in ascending order keeps those of equal length in the order in
    // which canonical codes are assigned.
    for (int symbol = 0; symbol < symbolCount; ++symbol)
        if (lengths[symbol] != 0) code.symbols[offset[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    return true;
}

// Reads one symbol bit by bit (Huffman codes are stored from their most significant
// bit): at each length, the codes of that length are first..first+count-1.
int decodeSymbol(BitStream& in, const HuffmanCode& code) {
    // index counts the symbols with shorter codes. With lengths 1, 2, 2 for symbols 0, 1, 2 the
    // codes are 0, 10, 11. Reading 1, 1: at length 1 the value 1 is not below the count 1, so
    // index becomes 1 and first 2; at length 2 the value is 3, and symbols[1 + 3 - 2] is symbol 2.
    int value = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
        value |= static_cast<int>(in.bits(1));
        const int count = code.lengthCount[length];
        if (value - first < count) return code.symbols[index + value - first];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    // Reached only if the code is incomplete or empty and the bits match none of its codes.
    return -1;
}

// Indexed by symbol - 257, together with the extra bits below: symbol 266 has base 13 and one
// extra bit, so it means length 13 or 14.
constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbol 4 has base 5 and one extra bit, so it means 5 or 6; the largest distance is
// 24577 + 8191 = 32768.
constexpr uint16_t distanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

std::string inflateCodes(BitStream& in, std::vector<uint8_t>& out, const HuffmanCode& literals,
                         const HuffmanCode& distances) {
    for (;;) {
        const int symbol = decodeSymbol(in, literals);
        // Testing overrun in each round ends the loop when the input runs out, since the zero bits
        // supplied then could go on decoding as valid symbols.
        if (symbol < 0 || in.overrun) return "bad compressed data";
        if (symbol < 256) {
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return {};
        const int lengthIndex = symbol - 257;
        // The fixed code also has symbols 286 and 287, which stand for no length.
        if (lengthIndex >= 29) return "bad compressed data";
        const size_t length = lengthBase[lengthIndex] + in.bits(lengthExtra[lengthIndex]);
        const int distanceIndex = decodeSymbol(in, distances);
        if (distanceIndex < 0 || distanceIndex >= 30) return "bad compressed data";
        const size_t distance = distanceBase[distanceIndex] + in.bits(distanceExtra[distanceIndex]);
        // A distance equal to the output size reaches its very first byte; a larger one would
        // point before it.
        if (distance > out.size()) return "bad compressed data";
        // The copy may overlap what it produces (distance 1, length 5: five copies
        // of the last byte), so it goes byte by byte.
        for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

std::string inflateDynamicBlock(BitStream& in, std::vector<uint8_t>& out) {
    const int literalCount = static_cast<int>(in.bits(5)) + 257;
    const int distanceCount = static_cast<int>(in.bits(5)) + 1;
    const int lengthCodeCount = static_cast<int>(in.bits(4)) + 4;
    // The fields could give up to 288 and 32. These limits keep the sum at 316 or less, within the
    // 320 entries of lengths.
    if (literalCount > 286 || distanceCount > 30) return "bad compressed data";
    static constexpr uint8_t lengthCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[320] = {};
    // Lengths that are not sent stay 0: with a count of 4, only symbols 16, 17, 18 and 0 can have
    // codes.
    for (int i = 0; i < lengthCodeCount; ++i) lengths[lengthCodeOrder[i]] = static_cast<uint8_t>(in.bits(3));
    HuffmanCode lengthCode;
    if (!buildCode(lengthCode, lengths, 19)) return "bad compressed data";
    // The literal and distance code lengths, themselves Huffman coded with runs.
    int index = 0;
    // lengthCode is already built, so its lengths may be overwritten. Both sets are read as one
    // list, and a run may cross from the literals into the distances.
    while (index < literalCount + distanceCount) {
        const int symbol = decodeSymbol(in, lengthCode);
        if (symbol < 0 || in.overrun) return "bad compressed data";
        if (symbol < 16) {
            lengths[index++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        int times = 0;
        if (symbol == 16) {
            if (index == 0) return "bad compressed data";
            repeated = lengths[index - 1];
            times = 3 + static_cast<int>(in.bits(2));
        } else if (symbol == 17) {
            times = 3 + static_cast<int>(in.bits(3));
        } else {
            times = 11 + static_cast<int>(in.bits(7));
        }
        // Tested before the run is written, so index never passes the end of the list.
        if (index + times > literalCount + distanceCount) return "bad compressed data";
        while (times--) lengths[index++] = repeated;
    }
    HuffmanCode literals, distances;
    // Without a code for symbol 256 the block could never end.
    if (lengths[256] == 0 || !buildCode(literals, lengths, literalCount) ||
        !buildCode(distances, lengths + literalCount, distanceCount))
        return "bad compressed data";
    return inflateCodes(in, out, literals, distances);
}

std::string inflateFixedBlock(BitStream& in, std::vector<uint8_t>& out) {
    uint8_t lengths[320];
    int symbol = 0;
    for (; symbol < 144; ++symbol) lengths[symbol] = 8;
    for (; symbol < 256; ++symbol) lengths[symbol] = 9;
    for (; symbol < 280; ++symbol) lengths[symbol] = 7;
    for (; symbol < 288; ++symbol) lengths[symbol] = 8;
    HuffmanCode literals, distances;
    buildCode(literals, lengths, 288);
    // The literal table no longer needs the array, so it is reused for the distances.
    for (symbol = 0; symbol < 30; ++symbol) lengths[symbol] = 5;
    buildCode(distances, lengths, 30);
    return inflateCodes(in, out, literals, distances);
}

std::string inflateStoredBlock(BitStream& in, std::vector<uint8_t>& out) {
    in.alignToByte();
    if (in.position + 4 > in.data.size()) return "truncated data";
    const uint16_t length = static_cast<uint16_t>(in.data[in.position] | in.data[in.position + 1] << 8);
    const uint16_t check = static_cast<uint16_t>(in.data[in.position + 2] | in.data[in.position + 3] << 8);
    in.position += 4;
    // The length is followed by its complement: 0015 goes with FFEA.
    if (static_cast<uint16_t>(~check) != length) return "bad compressed data";
    if (in.position + length > in.data.size()) return "truncated data";
    out.insert(out.end(), in.data.begin() + static_cast<ptrdiff_t>(in.position),
               in.data.begin() + static_cast<ptrdiff_t>(in.position + length));
    in.position += length;
    return {};
}

uint32_t crc32(const std::vector<uint8_t>& bytes) {
    // Reflected CRC-32, polynomial EDB88320, bit by bit: the font files are a few KB.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        // The subtraction gives all ones if the low bit is set and zero otherwise, so the
        // polynomial is applied only for a 1 bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t littleEndian32(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

}  // namespace

std::string gunzip(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& plain) {
    enum : uint8_t { headerCrc = 2, extraField = 4, fileName = 8, comment = 16 };
    const std::vector<uint8_t>& data = compressed;
    // 18 bytes are the fixed 10-byte header plus the 8-byte trailer; this also covers the reads of
    // the extra field's length at 10 and 11.
    if (data.size() < 18 || data[0] != 0x1F || data[1] != 0x8B) return "not gzip data";
    if (data[2] != 8) return "unknown compression method";
    const uint8_t flags = data[3];
    size_t at = 10;
    if (flags & extraField) {
        at += 2 + static_cast<size_t>(data[at] | data[at + 1] << 8);
    }
    // The name comes before the comment, each ended by a zero byte. An unended one leaves at
    // beyond the data, which the size test below catches.
    for (uint8_t text : {fileName, comment}) {
        if (flags & text) {
            while (at < data.size() && data[at] != 0) ++at;
            ++at;
        }
    }
    if (flags & headerCrc) at += 2;
    if (at + 8 > data.size()) return "truncated data";

    // A header problem leaves the caller's vector untouched; a later one can leave partial output
    // in it.
    plain.clear();
    BitStream in{data, at};
    bool lastBlock = false;
    while (!lastBlock) {
        lastBlock = in.bits(1) != 0;
        const uint32_t type = in.bits(2);
        std::string problem;
        if (type == 0)
            problem = inflateStoredBlock(in, plain);
        else if (type == 1)
            problem = inflateFixedBlock(in, plain);
        else if (type == 2)
            problem = inflateDynamicBlock(in, plain);
        else
            problem = "bad compressed data";
        // Zero bits read past the end can cause some other message first, so the overrun replaces
        // it.
        if (in.overrun) problem = "truncated data";
        if (!problem.empty()) return problem;
    }
    // The trailer starts at the next whole byte: CRC-32, then the length modulo 2^32.
    if (in.position + 8 > data.size()) return "truncated data";
    if (littleEndian32(data, in.position) != crc32(plain)) return "CRC error";
    if (littleEndian32(data, in.position + 4) != static_cast<uint32_t>(plain.size())) return "length error";
    return {};
}
