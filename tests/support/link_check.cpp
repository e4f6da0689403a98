// The link check needs one source of its own; the libraries it checks come in whole.
