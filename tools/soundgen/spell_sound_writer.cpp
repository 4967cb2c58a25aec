/*
 * Derives two sounds per catalogue entry from its hashes and spell type, with no stored settings.
 * The folder hash picks the wave shape and the register, and the spell's own hash moves pitch and
 * length within them. Each sound is layered in a synth, normalised, saved, and only then recorded
 * as written. A renamed or moved spell therefore changes its sounds as well as its file names.
 */
#include "tools/soundgen/spell_sound_writer.hpp"

#include "tools/soundgen/sound_synth.hpp"

namespace velmora::tools {

namespace {

using Wave = SoundSynth::Wave;

// A number in [low, high) drawn from bits of a hash.
double from_bits(uint32_t hash, int shift, double low, double high) {
    // Uses the eight bits from `shift` up, so a shift above 24 would leave fewer. A byte of 128
    // between 180 and 420 gives 300.
    return low + (high - low) * static_cast<double>((hash >> shift) & 0xff) / 256.0;
}

Wave class_wave(const SpellEntry& spell) {
    static constexpr Wave WAVES[4] = {Wave::SINE, Wave::TRIANGLE, Wave::SAW, Wave::SQUARE};
    return WAVES[spell.group_hash % 4];
}

}  // namespace

bool SpellSoundWriter::write_all() {
    bool ok = true;
    for (const SpellEntry& spell : SpellCatalog::read(_spells_dir)) {
        // The &= runs both calls whatever came before, so one failure does not stop the rest.
        ok &= write_cast(spell);
        ok &= write_impact(spell);
    }
    return ok;
}

bool SpellSoundWriter::write_cast(const SpellEntry& spell) {
    // The class register of 180 to 420 Hz is scaled by 0.8 to 1.3 for the spell.
    const double base = from_bits(spell.group_hash, 0, 180.0, 420.0) * from_bits(spell.hash, 8, 0.8, 1.3);
    const double length = from_bits(spell.hash, 16, 0.18, 0.34);
    // The extra 0.05 s leaves a silent tail, and gives room to the late second layer of heals and
    // buffs.
    SoundSynth sound(length + 0.05);
    const Wave wave = class_wave(spell);
    if (spell.spell_type == "HEAL" || spell.spell_type == "BUFF") {
        sound.tone(0.0, length, base, base * 1.6, wave, 0.5, 0.03);
        sound.tone(0.04, length * 0.8, base * 2.0, base * 2.5, Wave::SINE, 0.25, 0.02);
    } else if (spell.spell_type == "DEBUFF") {
        sound.tone(0.0, length, base * 1.2, base * 0.7, wave, 0.5, 0.02);
    } else if (spell.spell_type == "DISPLACEMENT" || spell.spell_type == "CHARGE") {
        sound.noise(0.0, length, 0.5, 0.15, spell.hash, 0.05);
        sound.tone(0.0, length, base * 0.6, base * 1.1, Wave::SINE, 0.3, 0.04);
    } else {
        sound.tone(0.0, length, base, base * 0.85, wave, 0.5, 0.01);
        // Altering the seed keeps this hiss from repeating the noise of the impact, which uses the
        // plain hash.
        sound.noise(0.0, length * 0.4, 0.2, 0.5, spell.hash ^ 0x9e3779b9u);
    }
    sound.normalize(0.7);
    const std::string packaged = spell.asset_path(FOLDER, "_cast.wav");
    if (!sound.save_wav(_root / packaged)) return false;
    _written.push_back(packaged);
    return true;
}

bool SpellSoundWriter::write_impact(const SpellEntry& spell) {
    // Other hash bits than for the cast, and a lower register: 60 to 160 Hz before scaling.
    const double base = from_bits(spell.group_hash, 8, 60.0, 160.0) * from_bits(spell.hash, 24, 0.8, 1.25);
    const double length = from_bits(spell.hash, 4, 0.22, 0.5);
    SoundSynth sound(length + 0.05);
    if (spell.spell_type == "HEAL" || spell.spell_type == "BUFF") {
        // A bright chime rather than a blow.
        sound.tone(0.0, length, base * 6.0, base * 6.0, Wave::SINE, 0.4, 0.005);
        // A quieter note a fifth above the first (9 to 6 is 3 to 2), gone after 70 % of the
        // length.
        sound.tone(0.0, length * 0.7, base * 9.0, base * 9.0, Wave::SINE, 0.2, 0.005);
    } else {
        sound.noise(0.0, length, 0.6, from_bits(spell.hash, 12, 0.1, 0.6), spell.hash);
        // The pitch drops under the noise: a base of 100 Hz slides from 150 to 60 Hz.
        sound.tone(0.0, length, base * 1.5, base * 0.6, class_wave(spell), 0.5, 0.003);
    }
    sound.normalize(0.8);
    const std::string packaged = spell.asset_path(FOLDER, "_impact.wav");
    if (!sound.save_wav(_root / packaged)) return false;
    _written.push_back(packaged);
    return true;
}

}  // namespace velmora::tools
