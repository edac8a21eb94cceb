#pragma once
// Throw-away keys made for the tests only: two P-256 keys in the form of an
// App Store Connect .p8 file with their public halves, a P-384 key and the
// first key encrypted with a pass phrase.

namespace TestKeys {

inline constexpr const char* kFirst = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgKUNo1LnV/G6U9AE1
ngrGMbeHu66FIX+hzH9CbylQtsehRANCAAQUwkcXDjK+fJ61kQd+0gcIz1IHnD7T
wwDmRYLcZR27ZvTuiAriNtOgc5n7t3NJJxHMpGDwiSmnVzAUJvF9vRWN
-----END PRIVATE KEY-----
)";
inline constexpr const char* kFirstPublic = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEFMJHFw4yvnyetZEHftIHCM9SB5w+
08MA5kWC3GUdu2b07ogK4jbToHOZ+7dzSScRzKRg8Ikpp1cwFCbxfb0VjQ==
-----END PUBLIC KEY-----
)";
inline constexpr const char* kSecond = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgfKlnHTbZD6GGyPoY
6HnFzexcC/7LCB446XtEcM14EHahRANCAATJ/GvJR/lPIFxzvWZ4T91Lrz2Inm30
dlaIZ83OTZNBkB/eHz/XZfGXRYtDjVu1LRIbeNyJre3E4jtwLgUQIr/k
-----END PRIVATE KEY-----
)";
inline constexpr const char* kSecondPublic = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEyfxryUf5TyBcc71meE/dS689iJ5t
9HZWiGfNzk2TQZAf3h8/12Xxl0WLQ41btS0SG3jcia3txOI7cC4FECK/5A==
-----END PUBLIC KEY-----
)";
inline constexpr const char* kP384 = R"(-----BEGIN PRIVATE KEY-----
MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDDgg8A45ssBisOi/X2f
uUnnPAPxZk8nu/R/fWOz1y1NTja9ZHzZkS0ezIO67RRfLsKhZANiAASuId3X9ORS
gUbmtl1zVD8+btfAWn4ODqheZ7xicqKb4kZNcHM7kpbkTFBbYo4oktfepQoksv3U
QmnAYNtJ6rpIPhJkXND5NLgGyce/igeHQLn4UwZ5W+fwz8i8TSC60JA=
-----END PRIVATE KEY-----
)";
inline constexpr const char* kEncrypted = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAgoLEGl7vDGXwICCAAw
DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEGkaKgZKsVQ51CdHiZOw+hsEgZC4
2kY8CoSq4KLdB6kyyiD5lCZlHbk1vy4CA4ORx0+7YOmPlhBjB29okmBDQycksxQx
kGXP5DXq7geCPZJEeZQB6TPHlczz0j1KUc81U270Z0GCco6nZQJuJS4Phdtvsal8
w9q13oOWbekazIxOyfzc/Lnpx4fLPHd3aWM5pFU88U8IvjU77ih+WUVlvf5aezE=
-----END ENCRYPTED PRIVATE KEY-----
)";

}  // namespace TestKeys
