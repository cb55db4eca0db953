// fuzz/targets/league_packet.cpp — libFuzzer target for the league's packet reader: any bytes a
// mailer may deliver go through ReadPacket, which must refuse or accept them without a crash,
// a hang or a read out of bounds; what it accepts must write back to a packet it accepts again.
//
// A mutated packet almost never carries a valid signature, so read as it comes it stops at the
// check and nothing behind it is reached. Each input is therefore read twice: as it is (the
// signature line's own parsing and every refusal before the check), and with its body signed
// again, in the form its first line names: form 2 with Gamma's fixed test key below, form 1 with
// the league key's HMAC. The mutations then reach the header, the members, the months, the rows
// and the figures behind the signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "league/crypto.h"
#include "league/packet.h"
#include "league/settings.h"

namespace {

constexpr std::string_view kSignedMagic = "VEXLO-LEAGUE 2\n";
constexpr std::string_view kSignatureLine = "signature ";
constexpr std::string_view kHmacLine = "hmac ";

// Gamma's private key: the bytes 0, 1, ..., 31.
league::PrivateKey GammaKey() {
    league::PrivateKey key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

const league::Settings& FuzzLeague() {
    static const league::Settings settings = [] {
        league::Settings s;
        s.name = "Northern Lights";
        s.board = {21, 1, 100, 0};
        s.boardName = "Alpha BBS";
        // The league key that authenticates the form-1 packets.
        const std::string_view hex = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e";
        for (size_t i = 0; i < hex.size(); i += 2) {
            s.key.push_back(
                static_cast<std::uint8_t>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16)));
        }
        s.members = {{{21, 1, 101, 0}, "Beta BBS", std::nullopt},
                     {{21, 1, 102, 0}, "Gamma BBS", league::PublicKeyOf(GammaKey())}};
        return s;
    }();
    return settings;
}

// The input's body (without a last signature or HMAC line, when it has one), signed again.
std::string SignedAgain(std::string_view bytes) {
    std::string_view body = bytes;
    const size_t lastLine = body.size() >= 2 ? body.rfind('\n', body.size() - 2) : std::string_view::npos;
    if (lastLine != std::string_view::npos) {
        const std::string_view last = body.substr(lastLine + 1);
        if (last.starts_with(kSignatureLine) || last.starts_with(kHmacLine)) body = body.substr(0, lastLine + 1);
    }
    std::string text(body);
    if (body.starts_with(kSignedMagic)) {
        text += std::string(kSignatureLine) + league::ToHex(league::Sign(GammaKey(), body)) + "\n";
    } else {
        text += std::string(kHmacLine) + league::ToHex(league::HmacSha256(FuzzLeague().key, body)) + "\n";
    }
    return text;
}

void ReadAndWriteBack(std::string_view bytes) {
    const league::PacketCheck check = league::ReadPacket(bytes, FuzzLeague());
    if (!check.packet) return;
    const bool gamma = check.packet->board == league::FtnAddress{21, 1, 102, 0};
    const std::string again = gamma ? league::EncodeSignedPacket(*check.packet, GammaKey())
                                    : league::EncodePacket(*check.packet, FuzzLeague().key);
    if (!league::ReadPacket(again, FuzzLeague()).packet) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadAndWriteBack(bytes);
    // A packet too large is refused before its signature: signing it again would only cost time.
    if (size <= league::kMaxPacketBytes) ReadAndWriteBack(SignedAgain(bytes));
    return 0;
}
