// Writes the program's event sounds as short 16-bit mono WAV files into a folder: a rising pair of
// tones for a link added, one bright tone for a download done, a three-note chord for all done and a
// low double buzz for an error. Run at build time, so that nothing binary lives in the tree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct TNote {
    double Frequency; // 0: a pause
    double Seconds;
};

struct TSound {
    const char* Name;
    std::vector<TNote> Notes;
};

// Each note fades in and out over 5 ms, so that no click is heard at its edges.
void AddNote(std::vector<int16_t>& samples, const TNote& note)
{
    const int count = int(note.Seconds * kRate);
    const int fade = kRate / 200;
    for (int i = 0; i < count; ++i) {
        const double edge = std::min({1.0, double(i) / fade, double(count - i) / fade});
        const double value = note.Frequency > 0 ? std::sin(2 * kPi * note.Frequency * i / kRate) : 0.0;
        samples.push_back(int16_t(value * edge * 0.4 * 32767));
    }
}

void PutLE(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fputs("RIFF", file);
    PutLE(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    PutLE(file, 16, 4);
    PutLE(file, 1, 2); // PCM
    PutLE(file, 1, 2); // mono
    PutLE(file, kRate, 4);
    PutLE(file, kRate * 2, 4);
    PutLE(file, 2, 2);
    PutLE(file, 16, 2);
    std::fputs("data", file);
    PutLE(file, dataBytes, 4);
    for (int16_t sample : samples)
        PutLE(file, uint16_t(sample), 2);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const TSound sounds[] = {
        {"add.wav", {{660, 0.08}, {0, 0.02}, {880, 0.10}}},
        {"done.wav", {{1046.5, 0.18}}},
        {"alldone.wav", {{523.25, 0.12}, {659.25, 0.12}, {783.99, 0.25}}},
        {"error.wav", {{220, 0.15}, {0, 0.05}, {196, 0.22}}},
    };
    for (const TSound& sound : sounds) {
        std::vector<int16_t> samples;
        for (const TNote& note : sound.Notes)
            AddNote(samples, note);
        if (!WriteWav(std::string(argv[1]) + "/" + sound.Name, samples)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], sound.Name);
            return 1;
        }
    }
    return 0;
}
