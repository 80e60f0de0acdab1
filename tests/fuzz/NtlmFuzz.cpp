// The NTLM handshake on any 401/407 header and challenge a server or proxy may send.
#include "FuzzSupport.h"
#include "engine/http/NtlmMsgs.h"

// Treats the second half of the input as a challenge to decode and answer, then plays the header
// and challenge through one handshake. Results are dropped, so only a crash or sanitizer report
// fails it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const auto [first, second] = Fuzz::Split(Fuzz::Bytes(data, size));
    TNTLM ntlm;
    QByteArray challenge;
    if (ntlm.DecodeChallenge(second, challenge))
        (void)ntlm.BuildAuthenticateMessage("DOM", "WS", "user", "pw", challenge.mid(24, 8), false);
    TNTLMHandShake handshake;
    // Testing for emptiness first keeps first[0] from reading a byte that an empty header lacks.
    handshake.ForProxy = !first.isEmpty() && first[0] & 1;
    (void)handshake.Start(first);
    (void)handshake.RequestLines("me", "DOM", "host", "user", "pw");
    if (handshake.TakeChallenge(second))
        (void)handshake.RequestLines("me", "DOM", "host", "user", "pw");
    (void)HideAuthorizationValues(first + second);
    return 0;
}
