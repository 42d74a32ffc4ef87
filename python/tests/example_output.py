"""What an example prints, as the comments of its print lines say."""


def expected_output(example):
    """The comment of each top-level print line of example's source, one
    output line each."""
    return "".join(line.split("  # ", 1)[1] + "\n" for line in example.splitlines()
                   if line.startswith("print(") and "  # " in line)
