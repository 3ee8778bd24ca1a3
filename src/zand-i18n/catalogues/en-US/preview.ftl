## Preview
