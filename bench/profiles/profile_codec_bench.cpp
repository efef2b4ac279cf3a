// Save-file encoding and decoding: a profile is written on every loadout change and read at
// every match start.
#include <benchmark/benchmark.h>

#include "profiles/profile_codec.h"

namespace {

Profile Sample() {
  Profile p;
  p.attackerLoadout = {Card::CardId::Card_Knight, Card::CardId::Card_Dragon, Card::CardId::Card_Giant,
                       Card::CardId::Card_Archer};
  p.defenderLoadout = {Card::CardId::Card_C_Archer, Card::CardId::Card_C_Ballista, Card::CardId::Card_C_Trebuchet,
                       Card::CardId::Card_C_Mage};
  p.attackerAmounts = {8, 4, 2, 1};
  p.playerName = "Player";
  return p;
}

void BM_EncodeProfile(benchmark::State& state) {
  const Profile p = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(ProfileCodec::EncodeProfile(p));
}
BENCHMARK(BM_EncodeProfile);

void BM_DecodeProfile(benchmark::State& state) {
  const auto bytes = ProfileCodec::EncodeProfile(Sample());
  for (auto _ : state) benchmark::DoNotOptimize(ProfileCodec::DecodeProfile(bytes));
}
BENCHMARK(BM_DecodeProfile);

// The costliest input of its size the reader accepts work for: one array whose few bytes
// of null runs stand for as many elements as the reader allows.
void BM_DecodeHostileNullRuns(benchmark::State& state) {
  std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t length = 1u << 16;
  bytes.insert(bytes.end(), {16, 1, 0, 0, 0});
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  bytes.push_back(14);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  bytes.push_back(11);
  for (auto _ : state) benchmark::DoNotOptimize(ProfileCodec::DecodeProfile(bytes));
}
BENCHMARK(BM_DecodeHostileNullRuns);

}  // namespace
