#include "board/ordering.hpp"

namespace zephalin {

uint32_t capture_order[CAPTURE_ORDER_SIZE];

namespace {

// Piece kinds in the order of the value table's rows and columns.
enum Kind { KIND_NONE, KIND_PAWN, KIND_KNIGHT, KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KING, KIND_COUNT };

// [attacker kind][victim kind]; the king row and the "none" column included, a king victim excluded.
constexpr uint32_t CAPTURE_VALUES[KIND_COUNT][KIND_KING] = {
    {},
    {0x06008000, 0xB0100000, 0xB8200000, 0xC0200000, 0xC8200000, 0xD0200000},
    {0x05008000, 0xAF000000, 0xB7100000, 0xBF100000, 0xC7200000, 0xCF200000},
    {0x04008000, 0xAE000000, 0xB6100000, 0xBE100000, 0xC6200000, 0xCE200000},
    {0x03008000, 0xAD000000, 0xB5000000, 0xBD000000, 0xC5100000, 0xCD200000},
    {0x02008000, 0xAC000000, 0xB4000000, 0xBC000000, 0xC4000000, 0xCC100000},
    {0x07000000, 0xAB000000, 0xB3000000, 0xBB000000, 0xC3000000, 0xCB000000},
};

// Kind of each code within a side (index = code & 7).
constexpr Kind KIND_OF_CODE[8] = {KIND_NONE,   KIND_PAWN,   KIND_KNIGHT, KIND_KING,
                                  KIND_BISHOP, KIND_BISHOP, KIND_ROOK,   KIND_QUEEN};

} // namespace

void init_capture_order() {
    for (uint32_t &entry : capture_order) entry = 0;
    for (int side = 0; side < 2; ++side) {
        const int offset = side * BLACK_OFFSET, enemy = BLACK_OFFSET - offset;
        for (int a = 1; a < 8; ++a) {
            const PieceCode attacker = static_cast<PieceCode>(a + offset);
            capture_order[capture_index(attacker, EMPTY)] = CAPTURE_VALUES[KIND_OF_CODE[a]][KIND_NONE];
            for (int v = 1; v < 8; ++v) {
                if (KIND_OF_CODE[v] == KIND_KING) continue;
                capture_order[capture_index(attacker, static_cast<PieceCode>(v + enemy))] =
                    CAPTURE_VALUES[KIND_OF_CODE[a]][KIND_OF_CODE[v]];
            }
        }
    }
}

void reset_history(BoardThread &t) {
    for (auto &row : t.history)
        for (uint16_t &counter : row) counter = HISTORY_START;
}

} // namespace zephalin
