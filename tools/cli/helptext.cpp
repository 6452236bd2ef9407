// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/helptext.h"

#include <string_view>
#include <utility>

#include "core/benchlists.h"
#include "tools/cli/experiment.h"

namespace estlab::cli {

namespace {

// The help text with each "{default-…}" and "{start-up-tau}" replaced by
// its text.
std::string withDefaults(std::string text) {
    // Each row pairs a field, braces included, with the text that takes its place. The braces
    // belong to the search key, so a bare word such as "step" elsewhere in the help is never
    // touched, and the JSON shapes the help shows, such as {"parameters": ...}, match no row and
    // stay as written. The keys can be views because they point at string literals, which outlive
    // the call; the values are owned strings because std::to_string returns temporaries. The two
    // bounds come out as plain decimal digits without grouping. A new field in the help text needs
    // a row here, or it is printed literally, braces and all.
    const std::pair<std::string_view, std::string> fields[] = {
        {"{default-n}", DefaultNText},
        {"{default-m}", DefaultMText},
        {"{default-step}", DefaultStepText},
        {"{default-beta}", DefaultBetaText},
        {"{default-tau}", DefaultTauText},
        {"{start-up-tau}", StartUpCorrelationTimeText},
        {"{replay-commands}", std::to_string(ReplayCommandBound)},
        {"{replay-samples}", std::to_string(ReplayStudySampleBound)},
    };
    // One pass over the whole text is made for each row, in table order, and binding by reference
    // avoids copying the value strings. A later pass also sees what earlier ones put in, so a
    // value that contained the field of a later row would be expanded in turn. As long as no value
    // holds a field, the order of the rows makes no difference to the result.
    for (const auto& [field, value] : fields) {
        // Goes through every occurrence, since some fields are used more than once: {start-up-tau}
        // stands in the text of --tau and twice in that of signal_variance. The step expression
        // runs after the replacement, so at + value.size() is the first character behind the
        // inserted value. With a two-character value put in at position 100, the search goes on
        // from 102. Skipping the value keeps the loop finite even if a value contained its own
        // field, and the position cannot pass the end of the text. A field that does not occur
        // gives npos at once, and the body is not entered.
        for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
            // Removes field.size() characters, which counts both braces, and lets the text grow or
            // shrink to fit the value. Everything behind the field moves by the difference in
            // length, which is why the next search position is worked out from the value's length
            // and not from the field's: {default-n} takes 11 characters, so with a two-character
            // value the rest moves 9 to the left. Lines are not wrapped again afterwards. The help
            // is broken by hand, so a longer default or bound makes its own line longer and leaves
            // the others alone.
            text.replace(at, field.size(), value);
        }
    }
    // The parameter was taken by value, so the edits above worked on this function's own string,
    // and returning it moves the buffer out instead of copying the long text. Nothing checks that
    // each field was found or that none is left over: a misspelt field passes through unchanged
    // and shows up only in the printed help.
    return text;
}

}  // namespace

// Builds the text anew at each call from one raw string literal, so quotes, line breaks and
// indentation are printed just as they are typed. The literal has no delimiter of its own, which
// means that the first closing parenthesis directly followed by a double quote ends it; wording
// with that pair inside needs a delimiter added at both ends. The text starts right behind the
// opening parenthesis, so there is no blank first line, and it ends with a line break, so main
// prints it without adding one. main asks for it before it looks for the coefficient folder, so
// --help works without those files.
std::string HelpText() {
    // The defaults are the bench's (core/benchlists.h).
    return withDefaults(R"(usage: estlab-cli [OPTIONS] ACTION...
       estlab-cli --open FILE [OPTIONS] [ACTION...]
       estlab-cli key --variants LIST [--n N] [--m M] [--step S] [--beta B]
                      [--tau T] [--coefficients DIR] [--format F]
       estlab-cli mark [--n N] [--m M] [--step S] [--beta B] [--tau T]
                       [--profile FILE] [--jobs N]
                       [--coefficients DIR] [--format F] FILE...
       estlab-cli mark --worksheet GRADES.csv [--n N] ... SUBMISSIONS...

Runs the computations of the estlab bench without its window, as a student
would press its buttons, and prints the results as one JSON document (or CSV
columns). The run starts as the program does: the random generator is seeded,
the hidden true mean is drawn and a first Gaussian signal is generated. The
actions then work in the order given on that one experiment.

Actions:
  generate           the button "Запуск": a new signal of --kind, --tau
  average            the button "Усреднение": the averaging with --n, --m,
                     --step, --beta; fills the read-outs
  study-step         the spread of the mean estimate against the step
                     between samples, 32 points (steps 0..31)
  study-n            the spread of the mean estimate against the number of
                     samples, points n = 1..N
  spectrum           the power spectrum of the signal, as the chart shows it
                     (77 bins)
  averaged-spectrum  the power spectrum of the averaged signal (77 bins);
                     needs an averaging of the current signal first

Options (the defaults are the program's own start-up values):
  --seed N           seed of the random generator, 0..18446744073709551615;
                     without it the clock chooses, and the seed is printed so
                     the run can be repeated exactly
  --variant K        the lab's variant K, 1..9999: the start of `estlab
                     --variant K` (the seed is K); not with --seed
  --kind K           signal kind for generate: gauss (default), flicker,
                     zero-dc or uniform
  --tau T            correlation time, default {default-tau} (files exist for 5, 10, 30,
                     50, 100); used by generate and the studies (the first
                     signal is made with {start-up-tau}, as the program opens; press
                     generate for one with T)
  --n N              samples per realization, default {default-n}: at least 1;
                     at most 30721 for study-n (one point per n)
  --m M              number of realizations, default {default-m}: 2 to 2049 for
                     average (1 to 2049 for the studies), M*N <= 30720
  --step S           step between samples, default {default-step}: not negative for
                     average
  --beta B           confidence probability, default {default-beta}: above 0; 0,8,
                     0,9 and 0,98 give 1.282, 1.643 and 2.325, any other
                     value below 1 its normal quantile (read from the text,
                     so 0,99999999 is below 1), 1 and above the factor itself
                     These five are read as the program reads its lists: a
                     comma or a point as decimal separator, halves of whole
                     numbers rounded to even; a text the program refuses fails
                     the action with the program's own message.
  --true-mean X      use X as the hidden true mean instead of drawing it;
                     at most 1e34 in magnitude
  --signal FILE      load the signal instead of generating the first one: a
                     text file of 30720 numbers, one per line, a point or a
                     comma as decimal separator, true mean included; each
                     at most 1e34 in magnitude (sums of 30720 of them stay
                     floats), lines of at most 4096 characters
  --coefficients DIR folder of the coefficient files 5, 10, 30, 50, 100
                     (default: this program's own folder, then the installed
                     data folder)
  --dump LIST        comma-separated arrays to add to the output, each over
                     the range in use after the last action: signal,
                     averaged, estimates, running-means, process-histogram,
                     estimate-histogram, running-variances, study, spectrum,
                     averaged-spectrum; entries of running-variances
                     that the block rule skips (M not a multiple of 8) hold
                     no value of the run and are null (empty in csv)
  --format F         json (default) or csv; csv writes the dumped arrays as
                     columns under a header line, after two '#' lines with
                     the seed and the true mean (for key: a table, below)
  --variants LIST    for key only: the variants, 1..9999, as ranges A-B and
                     single variants K separated by commas (1-30,
                     1-5,8,10-12); each variant once, in the order given
  --profile FILE     for mark only: the marking profile, the steps of the lab
                     to look for (README.md, "Marking profiles"); by default
                     the lab manual's Задания 1-3
  --jobs N           for mark only: mark N journals at once, 1..256 (default:
                     as many as the processors the program may use)
  --save FILE        write the run's journal (*.estlab, what the program's
                     "Сохранить опыт..." writes) to FILE: the start and
                     every action with what it drew and made, written whole
                     (a temporary file renamed over FILE, keeping its mode;
                     a symbolic link is written through; a folder, device,
                     FIFO or socket is refused); also after a
                     failed action, which it records as failed. Not with
                     --signal or --true-mean: a journal replays the bench
                     from its seed alone
  --open FILE        replay the journal FILE (the program's or --save's),
                     checking that every action draws and makes what it
                     recorded, then run the actions given on that bench.
                     The seed, variant and true mean are the journal's (not
                     with --seed, --variant, --true-mean, --signal); --kind,
                     --tau, --n, --m, --step and --beta given are set before
                     the actions, the others keep what the bench shows after
                     the replay. The output reports the replayed actions'
                     draws and read-outs as a run of them would, so that
                     `--seed S --save J average` then `--open J` prints what
                     `--seed S average` prints
  --unbounded        let the actions' studies read more than the
                     {replay-samples} samples in all that a replay of
                     their journal computes (M * N a pass against the step,
                     M * n pass n against N); without it such a run is
                     refused before anything runs, with the samples and an
                     estimate of the time. A journal saved of it is beyond
                     what --open and mark replay
  -h, --help         this text
  --version          the version

Output (json): seed, true_mean, parameters (the option texts converted:
N, M, step, tau, beta, confidence_factor; null where a text does not
convert), readouts (grand_mean, sko, half_width, variance_estimate,
variance_of_variance of the last averaging; null before one), random (the
uniform numbers drawn for the
random starts: one per averaging, one per point of a study, in the order of
the actions), then the dumped arrays. 32-bit values are printed with 9
significant digits, 64-bit values with 17, so both read back exactly.

The two variance read-outs ("Оценка дисперсии D" and "Диспер. дисперсии" in
the program): each realization r gives its own variance estimate about the
true mean T, D_r = (1/N) sum over its N samples of (x - T)^2, the very
samples its mean estimate takes; variance_estimate is their mean
D = (1/M) sum D_r, an estimate of the signal's variance, and
variance_of_variance is their spread (1/(M-1)) sum (D_r - D)^2, which shows
how far one realization's estimate may stray. Both are worked in 64 bits.

Answer keys: estlab-cli key --variants LIST prints, for a teacher, one line
for each variant K: what `estlab --variant K` holds and what theory predicts
for an averaging with --n, --m, --step and --beta (defaults {default-n}, {default-m}, {default-step}, {default-beta};
--tau {default-tau}). It is the only output that shows the hidden true mean.
  variant              K
  true_mean            the true mean the program draws at start-up for K
  signal_variance      the variance of the signal the student averages: the
                       variant's first signal when --tau is {start-up-tau} (the bench
                       opens with {start-up-tau}); otherwise the signal of the first
                       "Запуск" with --tau after start-up
  sko                  the SKO of one realization's mean estimate: N samples
                       `step` apart, as the chart window's theory curve has
                       it (sigma of that signal, the correlation of --tau's
                       coefficient file)
  half_width           the program's confidence factor for --beta (1.282 for
                       0,8, 2.325 for 0,98) times sko
  coverage             the share of the M estimates expected within
                       half_width of the true mean, 2 Phi(factor) - 1
  grand_mean_sko       the SKO of the grand mean, from the correlation of
                       every pair of samples the averaging reads (its
                       realizations lie only tau apart: wider than
                       sko / sqrt(M))
  sko_relative_spread  the SKO of the ratio of an averaging's SKO to sko,
                       which takes sigma from the same signal
A report is plausible when its grand mean lies within
3 * grand_mean_sko of the true mean and its SKO within
sko * (1 +- 3 * sko_relative_spread). The parameters are read as the
program reads its lists; what its averaging would refuse (N below 1, M
below 2, M*N above 30720, a negative step, a factor of zero or below, a
correlation time without a coefficient file) is a bad option. --seed,
--variant, --kind, --true-mean, --signal, --dump, --save, --open,
--unbounded and actions are not for key (nor for mark). JSON: {"parameters": {N, M, step, tau, beta, confidence_factor},
"variants": [one object per variant]}. --format csv: a table for a
spreadsheet in a Russian locale: UTF-8 with a byte-order mark, '#' lines
with the parameters, a header of Russian titles, one row per variant,
fields separated by ';', numbers with a decimal comma, lines ending in
CR LF:
  estlab-cli key --variants 1-30 --n 16 --m 256 --beta 0,8 --format csv > key.csv

Marking: estlab-cli mark FILE... replays each student's journal and judges
every averaging in it that did not fail and ran with --n, --m, --step,
--beta and --tau (as for key, with the same defaults) against the key of
the signal it ran on (the variant's true mean, the spread of that signal,
whenever it was generated with --tau): its grand mean within 3 *
grand_mean_sko of the true mean, its SKO within sko * (1 +- 3 *
sko_relative_spread), its half-width the same about half_width. An
averaging run with other parameters (or on a signal that is not Gaussian
noise of --tau) is listed with the verdict "other parameters", one of a
bench started without a variant with "no variant". Each journal is then
held to the steps of a marking profile (--profile FILE; by default the lab
manual's Задания 1-3; the file form is in README.md): each step is
"done", "outside" (an averaging asked for, none within its key) or
"missing", and the score (0 to 1) counts a step done by its weight, one
outside by half of it. A journal that cannot be read, or whose replay does
not give what it recorded (an edited number), is not trusted: its row says
why and marking goes on. The journals are marked on every processor the
program may use (--jobs N: N at once), printed in the order given.
JSON: {"parameters", "files": [{"file", "variant", "refused",
"averagings": [{"line", "N", "M", "step", "tau", "signal", "signal_tau",
"beta", "confidence_factor", "grand_mean", "sko", "half_width",
"grand_mean_within", "sko_within", "half_width_within", "verdict",
"key"}], "steps": [{"name", "status", "lines"}], "score"}]}; --format
csv: one row per averaging (one for a file refused or without one), one
per step and one of the score, as key's table. For instance:
  estlab-cli mark --n 16 --m 256 --step 1 --beta 0,8 --format csv *.estlab > marks.csv

Marking into Moodle: estlab-cli mark --worksheet GRADES.csv SUBMISSIONS...
marks the journals of a Moodle assignment and prints its offline grading
worksheet GRADES.csv (as "Download grading worksheet" gives it, in English or
Russian) with "Grade" (the journal's score, as above for --profile, times
the row's "Maximum grade", in that number's form) and "Feedback comments" filled for each participant
who handed in a journal; every other byte stays as Moodle wrote it, to be
uploaded again. SUBMISSIONS is the "Download all submissions" zip, the folder
it unpacks into, or journal files named as it names them
(FULL NAME_ID_assignsubmission_file_NAME, or NAME inside a folder
FULL NAME_ID_assignsubmission_file): ID is the participant's, as the
worksheet's "Identifier" ends ("Participant ID"). Of several journals of one
participant the highest score is taken. Standard error lists the rows without
a journal, the journals without a row, the files that are no journal
(*.estlab) and what could not be filled. A zip that names a file outside
its folder, holds more than 20000 entries or declares sizes beyond a class's
journals is refused (status 64). For instance:
  estlab-cli mark --worksheet grades.csv --n 16 --m 256 submissions.zip > filled.csv

Replay bounds: --open and mark replay at most {replay-commands} generations, averagings
and studies of a journal, and studies that read at most {replay-samples} samples
in all (M * N a pass against the step, M * n pass n against N); a journal
beyond them is refused where it passes them, so that no journal keeps a
replay busy for more than a few seconds.

Exit status: 0 done; 2 an action failed (the program's message is printed on
standard error, then a line with what failed, why (the option, its value and
the rule it breaks) and the seed; the run stops and nothing is printed on
standard output; a sum or square beyond the float range fails the action);
64 a bad option, studies beyond the replay's bound without --unbounded
(the samples, the bound and the time it would take are named), a bad,
missing or unreadable --signal file, a journal of
--open that cannot be read (its file and line are named) or replays
differently ("FILE: line L: what differs"; the start is line 1); 65 mark
refused a journal (the others are marked and printed); 74 standard output
or the file of --save could not be written. A key whose signal cannot be
generated exits with 2 after the program's message and the variant.

Example:
  estlab-cli --seed 2024 --n 64 --m 128 average study-step --dump estimates,study
)");
}

}  // namespace estlab::cli
