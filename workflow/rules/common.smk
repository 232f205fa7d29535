# The workflow's configuration, checked before any job runs, and the functions its rules use
# to name files and build commands.

import os
import shlex
import shutil

from snakemake.exceptions import WorkflowError
from snakemake.utils import validate

# Relative paths of a config file are read from the config file's folder.
config_dir = os.path.dirname(
    os.path.abspath(workflow.overwrite_configfiles[-1] if workflow.overwrite_configfiles else os.path.join(workflow.basedir, "config.yaml"))
)

# ---- the configuration, checked before anything runs ----
validate(config, os.path.join(workflow.basedir, "schemas", "config.schema.yaml"))


def from_config(path):
    return os.path.normpath(os.path.join(config_dir, os.path.expanduser(path)))


RESULTS = from_config(config["results"])
FAMILIES = config["families"]
JOBS = config["jobs"]

# The programs: the folder the config names, else the project's build/bin beside this workflow,
# else the ones on PATH (an installed suite).
if "programs" in config:
    BIN = from_config(config["programs"])
elif os.path.isfile(os.path.join(workflow.basedir, "..", "build", "bin", "snp_map")):
    BIN = os.path.normpath(os.path.join(workflow.basedir, "..", "build", "bin"))
else:
    found = shutil.which("snp_map")
    BIN = os.path.dirname(found) if found else ""
needed = ["snp_grouping", "snp_map", "qtl_prepare", "qtl_genome", "suite_report"]
if any(f.get("genotypes") for f in FAMILIES.values()):
    needed.append("dosage_import")
if any(f["pairwise"] for f in FAMILIES.values()):
    needed.append("snp_pairwise")
missing = [p for p in needed if not (BIN and os.access(os.path.join(BIN, p), os.X_OK))]
if missing:
    raise WorkflowError(
        "the suite's programs " + ", ".join(missing) + " are not in "
        + (BIN or "build/bin beside the workflow nor on PATH")
        + ": build the suite (cmake --build build) or name their folder with 'programs:' in the config"
    )

problems = []
for name, family in FAMILIES.items():
    keys = ("snploc", "traits") if "snploc" in family else ("genotypes", "trait_table")
    for key in keys:
        if not os.path.isfile(from_config(family[key])):
            problems.append(f"family {name}: {key}: no file {from_config(family[key])}")
    # qtl_prepare takes stems of at most 12 characters: FAMILY_LGk
    longest = f"{name}_LG{family['groups']}"
    if len(longest) > 12:
        problems.append(
            f"family {name}: the name is too long for {family['groups']} groups "
            f"({longest} has {len(longest)} characters, qtl_prepare takes 12)"
        )
    if family["permutation_blocks"] > max(1, family["permutations"]):
        problems.append(f"family {name}: more permutation_blocks than permutations")
if problems:
    raise WorkflowError("the configuration does not fit:\n  " + "\n  ".join(problems))


def family_dir(w):
    return os.path.join(RESULTS, w.family)


def log(step):
    return os.path.join(RESULTS, "{family}", "logs", step + ".txt")


def bench(step):
    return os.path.join(RESULTS, "{family}", "benchmarks", step + ".tsv")


def program(name):
    return shlex.quote(os.path.join(BIN, name))


R = os.path.join(RESULTS, "{family}")

def family_targets(name):
    targets = [os.path.join(RESULTS, name, "report.html")]
    if FAMILIES[name]["pairwise"]:
        targets.append(os.path.join(RESULTS, name, name + ".SNPpwd"))
    return targets


def input_files(w):
    family = FAMILIES[w.family]
    if "snploc" in family:
        return [from_config(family["snploc"]), from_config(family["traits"])]
    return [from_config(family["genotypes"]), from_config(family["trait_table"])]


def markers_command(w, input, output):
    """Copies of the ready files, or dosage_import (which writes FAMILY.SNPloc, .loc, .qua,
    _individuals.tsv and _import.txt at once) and its .qua as traits.qua."""
    family = FAMILIES[w.family]
    q = shlex.quote
    if "snploc" in family:
        return f"cp {q(input[0])} {q(output.markers)} && cp {q(input[1])} {q(output.traits)}"
    return (
        f"cd {q(os.path.dirname(output.markers))} && {program('dosage_import')} {family['import_options']}"
        f" --traits {q(input[1])} {q(input[0])} {w.family} && cp {w.family}.qua traits.qua"
    )


def mapped_groups(w):
    """The groups that have a map: STEM_LGk.map files of the finished mapping, in group order."""
    checkpoints.map_finish.get(family=w.family)
    groups = []
    for k in range(1, FAMILIES[w.family]["groups"] + 1):
        if os.path.isfile(os.path.join(RESULTS, w.family, f"{w.family}_LG{k}.map")):
            groups.append(f"{w.family}_LG{k}")
    return groups


def genome_maps(w):
    return [os.path.join(RESULTS, w.family, g + ".maploc") for g in mapped_groups(w)]


def genome_options(w):
    family = FAMILIES[w.family]
    options = ["--permutations", str(family["permutations"]), "--seed", str(family["seed"]), "--out", "genome"]
    if family.get("trait_names"):
        options += ["--traits", ",".join(family["trait_names"])]
    return " ".join(shlex.quote(o) for o in options)


def genome_arguments(w):
    return "traits.qua " + " ".join(g + ".maploc" for g in mapped_groups(w))


# qtl_genome's files. Add any new one here so that Snakemake checks it exists after the job.
GENOME_OUTPUTS = ["genome_scan.tsv", "genome_thresholds.tsv", "genome_peaks.tsv", "genome_genome.txt",
                  "genome_qtl.tsv", "genome_models.tsv"]


def blocks_of(w):
    return FAMILIES[w.family]["permutation_blocks"]


def genome_inputs(w):
    inputs = [os.path.join(RESULTS, w.family, "traits.qua")] + genome_maps(w)
    n = blocks_of(w)
    if n > 1:
        inputs += [os.path.join(RESULTS, w.family, f"genome_maxima_{i}_of_{n}.tsv") for i in range(1, n + 1)]
    return inputs


def report_inputs(w):
    inputs = [os.path.join(RESULTS, w.family, name) for name in GENOME_OUTPUTS]
    inputs += [os.path.join(RESULTS, w.family, w.family + ext) for ext in (".SNPchi", ".mapout")]
    inputs += genome_maps(w)
    if FAMILIES[w.family]["pairwise"]:
        inputs.append(os.path.join(RESULTS, w.family, w.family + ".SNPpwd"))
    return inputs


